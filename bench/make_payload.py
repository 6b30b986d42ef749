#!/usr/bin/env python3
"""Writes SIZE random bytes to FILE: a payload that does not compress.

  make_payload.py FILE SIZE
"""
import os
import sys

with open(sys.argv[1], "wb") as f:
    f.write(os.urandom(int(sys.argv[2])))
