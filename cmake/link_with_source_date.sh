#!/bin/sh
# link_with_source_date.sh <date file> <link command...>
# Runs the link with SOURCE_DATE_EPOCH set from the file, which GNU ld
# writes as the program's time stamp in place of the current time.
date_file=$1
shift
SOURCE_DATE_EPOCH=$(cat "$date_file") || exit 1
export SOURCE_DATE_EPOCH
exec "$@"
