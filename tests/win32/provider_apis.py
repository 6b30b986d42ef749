"""How the providers with their own update APIs answer, for the test server.

answer(folder, state, host, headers, method, path, query, body, peer)
  -> (status, body, headers)

What each provider accepts is read from FOLDER at every request, so a test
can change it while the server runs:
  FOLDER/duckdns       "TOKEN name,name": the account's token and its names
                       (without .duckdns.org)
  FOLDER/freedns       one record per line, "TOKEN 4|6 host.name": the record's
                       update token, its family and its name
  FOLDER/cloudflare.json  {"token": T, "zones": {name: id}, "records": [{"id",
                       "zone" (the zone's id), "type", "name", "content",
                       "proxied", "ttl"}]}: what the token may reach; a PATCH
                       changes the record there, so a test reads the record
                       back, and a record re-created under a new id is the
                       test writing it anew
  FOLDER/porkbun.json  {"apikey": K, "secretapikey": S, "records": [{"id",
                       "domain", "type", "sub", "content", "ttl"}]}: the keys
                       and the records; an edit changes the record there
  FOLDER/api-status    when present, every API answers this status instead
                       (with FOLDER/api-body as the body and
                       FOLDER/retry_after as Retry-After): an overloaded or
                       limiting provider
`state` keeps what each record holds between requests (a dict the server
owns), so an unchanged address is answered as the provider answers it.
"""
import ipaddress
import json
import os
import urllib.parse


def _read(folder, name):
    try:
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            return f.read().strip()
    except OSError:
        return None


def _family(text):
    try:
        return ipaddress.ip_address(text).version
    except ValueError:
        return 0


def duckdns(folder, state, path, query, peer):
    if path != "/update":
        return 404, "", []
    fields = urllib.parse.parse_qs(query, keep_blank_values=True)
    account = (_read(folder, "duckdns") or "").split()
    token = fields.get("token", [""])[0]
    names = [n for n in fields.get("domains", [""])[0].split(",") if n]
    known = account[1].split(",") if len(account) > 1 else []
    if len(account) < 2 or token != account[0] or not names or any(n not in known for n in names):
        return 200, "KO", []
    ipv4 = fields.get("ip", [""])[0] or peer
    ipv6 = fields.get("ipv6", [""])[0]
    if _family(ipv4) != 4 or (ipv6 and _family(ipv6) != 6):
        return 200, "KO", []
    changed = False
    for name in names:
        held = state.setdefault(("duckdns", name), {})
        for family, value in ((4, ipv4), (6, ipv6)):
            if value and held.get(family) != value:
                held[family] = value
                changed = True
    body = "OK"
    if fields.get("verbose", [""])[0] == "true":
        body += f"\n{ipv4}\n{ipv6}\n" + ("UPDATED" if changed else "NOCHANGE")
    return 200, body, []


def freedns(folder, state, family, path, query, peer):
    # The trailing slash is part of the URL: without it, 404.
    if not (path.startswith("/u/") and path.endswith("/") and path.count("/") == 3):
        return 404, "", []
    token = urllib.parse.unquote(path[3:-1])
    record = None
    for line in (_read(folder, "freedns") or "").splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == token and parts[1] == str(family):
            record = parts[2]
    if record is None:
        return 200, "ERROR: Unable to locate this record", []
    fields = urllib.parse.parse_qs(query, keep_blank_values=True)
    address = fields.get("ip", [""])[0] or peer
    if _family(address) != family:
        return 200, f'ERROR: "{address}" is an invalid IP address.', []
    held = state.setdefault(("freedns", token), {})
    if held.get("address") == address:
        return 200, f"No IP change detected for {record} with IP {address}, skipping update", []
    held["address"] = address
    return 200, f"Updated {record} to {address} in 0.187 seconds", []


def _cloudflare_answer(status, result=None, errors=()):
    body = {"success": not errors, "errors": [{"code": c, "message": m} for c, m in errors],
            "messages": [], "result": result}
    return status, json.dumps(body), [("Content-Type", "application/json")]


def _shown(record, zone):
    shown = {k: v for k, v in record.items() if k != "zone"}
    shown["zone_id"] = zone
    return shown


def cloudflare(folder, headers, method, path, query, body):
    name = os.path.join(folder, "cloudflare.json")
    try:
        with open(name, encoding="utf-8") as f:
            account = json.load(f)
    except (OSError, ValueError):
        account = {}
    if headers.get("Authorization", "") != "Bearer " + account.get("token", "\0"):
        return _cloudflare_answer(403, None, [(10000, "Authentication error")])
    fields = urllib.parse.parse_qs(query)
    parts = path.split("/")
    # /client/v4/zones[/{zone}/dns_records[/{record}]]
    if parts[:4] != ["", "client", "v4", "zones"]:
        return _cloudflare_answer(404, None, [(7000, "No route for that URI")])
    zones = account.get("zones", {})
    if len(parts) == 4 and method == "GET":
        wanted = fields.get("name", [None])[0]
        return _cloudflare_answer(200, [{"id": i, "name": n, "status": "active"}
                                        for n, i in zones.items() if wanted in (None, n)])
    zone = parts[4] if len(parts) > 4 else ""
    if zone not in zones.values() or len(parts) < 6 or parts[5] != "dns_records":
        return _cloudflare_answer(404, None, [(7003, "Could not route to " + path)])
    records = account.get("records", [])
    if len(parts) == 6 and method == "GET":
        found = [r for r in records if r["zone"] == zone
                 and r["type"] == fields.get("type", [r["type"]])[0]
                 and r["name"] == fields.get("name", [r["name"]])[0]]
        return _cloudflare_answer(200, [_shown(r, zone) for r in found])
    if len(parts) == 7 and method == "PATCH":
        record = next((r for r in records if r["zone"] == zone and r["id"] == parts[6]), None)
        if record is None:
            return _cloudflare_answer(404, None, [(81044, "Record does not exist.")])
        try:
            change = json.loads(body or "{}")
        except ValueError:
            return _cloudflare_answer(400, None, [(9207, "Request body is invalid.")])
        # A PATCH changes what it names and nothing else.
        record.update({k: v for k, v in change.items() if k in ("content", "proxied", "ttl")})
        with open(name + ".tmp", "w", encoding="utf-8") as f:
            json.dump(account, f)
        os.replace(name + ".tmp", name)
        return _cloudflare_answer(200, _shown(record, zone))
    return _cloudflare_answer(405, None, [(10000, "Method not allowed")])


def _load(folder, name):
    try:
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def _save(folder, name, data):
    path = os.path.join(folder, name)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(data, f)
    os.replace(path + ".tmp", path)


def _porkbun_error(message):
    return 400, json.dumps({"status": "ERROR", "message": message}), [
        ("Content-Type", "application/json")]


def porkbun(folder, method, path, body):
    # /api/json/v3/dns/{retrieve|edit}ByNameType/{domain}/{type}[/{sub}]
    parts = path.split("/")
    if method != "POST" or parts[:5] != ["", "api", "json", "v3", "dns"] or len(parts) not in (8, 9):
        return 404, "", []
    action, domain, kind = parts[5], parts[6], parts[7]
    sub = parts[8] if len(parts) == 9 else ""
    try:
        sent = json.loads(body or "{}")
    except ValueError:
        return _porkbun_error("Invalid JSON.")
    account = _load(folder, "porkbun.json")
    if (sent.get("apikey") != account.get("apikey") or
            sent.get("secretapikey") != account.get("secretapikey")):
        return _porkbun_error("Invalid API key. (002)")
    records = [r for r in account.get("records", [])
               if r["domain"] == domain and r["type"] == kind and r["sub"] == sub]
    if action == "retrieveByNameType":
        shown = [{"id": r["id"], "name": ".".join(x for x in (sub, domain) if x), "type": kind,
                  "content": r["content"], "ttl": r["ttl"], "prio": "0", "notes": ""}
                 for r in records]
        return 200, json.dumps({"status": "SUCCESS", "records": shown}), []
    if action == "editByNameType":
        if not records:
            return _porkbun_error("Could not edit DNS record.")
        for record in records:
            record["content"] = sent.get("content", record["content"])
            record["ttl"] = sent.get("ttl", record["ttl"])
        _save(folder, "porkbun.json", account)
        return 200, json.dumps({"status": "SUCCESS"}), []
    return 404, "", []


def answer(folder, state, host, headers, method, path, query, body, peer):
    status = _read(folder, "api-status")
    if status:
        headers = []
        retry_after = _read(folder, "retry_after")
        if retry_after:
            headers.append(("Retry-After", retry_after))
        return int(status), _read(folder, "api-body") or "", headers
    host = host.split(":")[0].lower()
    if host == "api.cloudflare.com":
        return cloudflare(folder, headers, method, path, query, body)
    if host == "api.porkbun.com":
        return porkbun(folder, method, path, body)
    if method != "GET":
        return 405, "", []
    if host == "www.duckdns.org":
        return duckdns(folder, state, path, query, peer)
    if host == "sync.afraid.org":
        return freedns(folder, state, 4, path, query, peer)
    if host == "v6.sync.afraid.org":
        return freedns(folder, state, 6, path, query, peer)
    return 404, "", []
