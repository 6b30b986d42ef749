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
  FOLDER/gandi.json    {"token": T, "apikey": K (optional), "domains": [name],
                       "records": [{"domain", "name" ("@" for the domain's
                       own), "type", "ttl", "values": [address]}]}: the
                       personal access token (sent as "Bearer T") or the
                       older API key ("Apikey K"), the domains they may
                       reach and the record sets; a PUT replaces a set's
                       values and TTL there, or adds the set
  FOLDER/digitalocean.json  {"token": T, "domains": [name], "records": [{"id"
                       (a number), "domain", "type", "name" ("@" for the
                       domain's own), "data", "ttl", ...}]}: a PATCH or PUT
                       changes the fields it names
  FOLDER/hetzner.json  {"token": T, "zones": [{"id", "name"}], "rrsets":
                       [{"zone" (the zone's id), "name" ("@" for the zone's
                       own), "type", "ttl", "labels", "protection",
                       "records": [{"value", "comment"}]}]}: set_records
                       replaces a set's records, or adds the set
  FOLDER/linode.json   {"token": T, "domains": [{"id", "domain", ...}],
                       "records": [{"id", "domain_id", "type", "name" (""
                       for the domain's own), "target", "ttl_sec", ...}]}:
                       a PUT changes the fields it names
  FOLDER/namecheap.json  {"domains": {name: {"password": P, "hosts": {host
                       ("@" for the domain's own): address}}}}: each
                       domain's Dynamic DNS password and its A records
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


def _json(status, data):
    return status, json.dumps(data), [("Content-Type", "application/json")]


def _bearer(headers, account):
    token = account.get("token")
    return bool(token) and headers.get("Authorization", "") == "Bearer " + token


def _sent_json(body):
    """The request's JSON object, or None."""
    try:
        sent = json.loads(body or "")
    except ValueError:
        return None
    return sent if isinstance(sent, dict) else None


def _address_of(kind, value):
    """Whether `value` is an address a record of type `kind` holds."""
    return isinstance(value, str) and _family(value) == {"A": 4, "AAAA": 6}.get(kind)


def _segments(path, prefix):
    """The path's segments after `prefix` (a list), decoded; None when the
    path does not start with it."""
    parts = path.split("/")
    if parts[:len(prefix)] != prefix:
        return None
    return [urllib.parse.unquote(p) for p in parts[len(prefix):]]


# ---- Gandi LiveDNS: record sets addressed by domain, name and type

def _gandi_error(status, message, kind, cause):
    return _json(status, {"code": status, "message": message, "object": kind, "cause": cause})


def gandi(folder, headers, method, path, body):
    account = _load(folder, "gandi.json")
    authorization = headers.get("Authorization", "")
    apikey = account.get("apikey")
    if not (_bearer(headers, account) or (apikey and authorization == "Apikey " + apikey)):
        return _gandi_error(401, "The server could not verify that you authorized to access the "
                            "document you requested.", "HTTPUnauthorized", "Unauthorized")
    # /v5/livedns/domains/{fqdn}/records/{name}/{type}
    rest = _segments(path, ["", "v5", "livedns", "domains"])
    if rest is None or len(rest) != 4 or rest[1] != "records":
        return _gandi_error(404, "The requested URL was not found on the server.", "HTTPNotFound",
                            "Not Found")
    domain, name, kind = rest[0].lower(), rest[2].lower(), rest[3]
    if domain not in account.get("domains", []):
        return _gandi_error(403, "Access was denied to this resource.", "HTTPForbidden",
                            "Forbidden")
    records = account.setdefault("records", [])
    record = next((r for r in records if r["domain"] == domain and r["name"] == name
                   and r["type"] == kind), None)
    if method == "GET":
        if record is None:
            return _gandi_error(404, f"Can't find the DNS record {name}/{kind} in LiveDNS",
                                "HTTPNotFound", "Not Found")
        return _json(200, {"rrset_name": name, "rrset_type": kind, "rrset_ttl": record["ttl"],
                           "rrset_values": record["values"],
                           "rrset_href": f"https://api.gandi.net{path}"})
    if method != "PUT":
        return _gandi_error(405, "The method is not allowed for the requested URL.",
                            "HTTPMethodNotAllowed", "Method Not Allowed")
    sent = _sent_json(body)
    values = sent.get("rrset_values") if sent else None
    ttl = sent.get("rrset_ttl", 10800) if sent else None
    if (not isinstance(values, list) or not values or not all(_address_of(kind, v) for v in values)
            or not isinstance(ttl, int) or not 300 <= ttl <= 2592000):
        return _gandi_error(400, "Validation error", "HTTPBadRequest", "Bad Request")
    # A PUT replaces the whole set: a TTL left out is the default again, and
    # a set that is not there is made.
    if record is None:
        record = {"domain": domain, "name": name, "type": kind}
        records.append(record)
    record["values"] = values
    record["ttl"] = ttl
    _save(folder, "gandi.json", account)
    return _json(201, {"message": "DNS Record Created"})


# ---- DigitalOcean: records found by type and full name, changed by id

DO_FIELDS = ("type", "name", "data", "priority", "port", "ttl", "weight", "flags", "tag")
DO_NOT_FOUND = (404, {"id": "not_found",
                      "message": "The resource you were accessing could not be found."})


def _do_shown(record):
    return {k: record.get(k) for k in ("id",) + DO_FIELDS}


def digitalocean(folder, headers, method, path, query, body):
    account = _load(folder, "digitalocean.json")
    if not _bearer(headers, account):
        return _json(401, {"id": "unauthorized", "message": "Unable to authenticate you"})
    # /v2/domains/{domain}/records[/{id}]
    rest = _segments(path, ["", "v2", "domains"])
    if (rest is None or len(rest) not in (2, 3) or rest[1] != "records"
            or rest[0].lower() not in account.get("domains", [])):
        return _json(*DO_NOT_FOUND)
    domain = rest[0].lower()
    records = [r for r in account.get("records", []) if r["domain"] == domain]
    if len(rest) == 2:
        if method != "GET":
            return _json(405, {"id": "method_not_allowed", "message": "Method not allowed"})
        fields = urllib.parse.parse_qs(query)
        wanted_type = fields.get("type", [None])[0]
        # The name filter takes the full name; records show theirs relative.
        wanted_name = fields.get("name", [None])[0]
        found = [r for r in records if wanted_type in (None, r["type"]) and wanted_name in (
            None, domain if r["name"] == "@" else f"{r['name']}.{domain}")]
        return _json(200, {"domain_records": [_do_shown(r) for r in found], "links": {},
                           "meta": {"total": len(found)}})
    record = next((r for r in records if str(r["id"]) == rest[2]), None)
    if record is None:
        return _json(*DO_NOT_FOUND)
    if method == "GET":
        return _json(200, {"domain_record": _do_shown(record)})
    if method not in ("PATCH", "PUT"):
        return _json(405, {"id": "method_not_allowed", "message": "Method not allowed"})
    sent = _sent_json(body)
    if sent is None:
        return _json(400, {"id": "bad_request", "message": "Unable to parse request body"})
    if sent.get("type", record["type"]) != record["type"]:
        return _json(422, {"id": "unprocessable_entity", "message": "Type can not be changed"})
    if "data" in sent and record["type"] in ("A", "AAAA") and not _address_of(record["type"],
                                                                              sent["data"]):
        return _json(422, {"id": "unprocessable_entity", "message": "Data is invalid"})
    record.update({k: v for k, v in sent.items() if k in DO_FIELDS})
    _save(folder, "digitalocean.json", account)
    return _json(200, {"domain_record": _do_shown(record)})


# ---- Hetzner Cloud: record sets by zone, name and type; changed by actions

def _hetzner_error(status, code, message):
    return _json(status, {"error": {"code": code, "message": message, "details": {}}})


def hetzner(folder, state, headers, method, path, body):
    account = _load(folder, "hetzner.json")
    if not _bearer(headers, account):
        return _hetzner_error(401, "unauthorized", "unable to authenticate")
    # /v1/zones/{id or name}/rrsets/{name}/{type}[/actions/set_records]
    rest = _segments(path, ["", "v1", "zones"])
    if rest is None or len(rest) not in (4, 6) or rest[1] != "rrsets":
        return _hetzner_error(404, "not_found", "not found")
    zone = next((z for z in account.get("zones", [])
                 if rest[0] in (str(z["id"]), z["name"])), None)
    if zone is None:
        return _hetzner_error(404, "not_found", "zone not found")
    name, kind = rest[2].lower(), rest[3]
    rrsets = account.setdefault("rrsets", [])
    rrset = next((r for r in rrsets if r["zone"] == zone["id"] and r["name"] == name
                  and r["type"] == kind), None)
    if len(rest) == 4:
        if method != "GET":
            return _hetzner_error(405, "method_not_allowed", "method not allowed")
        if rrset is None:
            return _hetzner_error(404, "not_found", "rrset not found")
        shown = {"id": f"{name}/{kind}", "name": name, "type": kind, "ttl": rrset.get("ttl"),
                 "labels": rrset.get("labels", {}),
                 "protection": rrset.get("protection", {"change": False}),
                 "records": rrset["records"], "zone": zone["id"]}
        return _json(200, {"rrset": shown})
    if rest[4:] != ["actions", "set_records"]:
        return _hetzner_error(404, "not_found", "not found")
    if method != "POST":
        return _hetzner_error(405, "method_not_allowed", "method not allowed")
    sent = _sent_json(body)
    records = sent.get("records") if sent else None
    if (not isinstance(records, list) or not records or not all(
            isinstance(r, dict) and _address_of(kind, r.get("value")) for r in records)):
        return _hetzner_error(422, "invalid_input", "invalid input in field 'records'")
    if rrset is not None and rrset.get("protection", {}).get("change"):
        return _hetzner_error(423, "protected", "rrset is protected")
    # The records given are the set's records from now on, comments and
    # all; a set that is not there is made.
    if rrset is None:
        rrset = {"zone": zone["id"], "name": name, "type": kind, "ttl": None}
        rrsets.append(rrset)
    rrset["records"] = [{"value": r["value"], "comment": r.get("comment", "")} for r in records]
    _save(folder, "hetzner.json", account)
    state["hetzner-action"] = state.get("hetzner-action", 0) + 1
    return _json(201, {"action": {
        "id": state["hetzner-action"], "command": "set_rrset_records", "status": "running",
        "progress": 0, "started": "2026-12-14T00:00:00+00:00", "finished": None,
        "resources": [{"id": zone["id"], "type": "zone"}], "error": None}})


# ---- Linode: domains and their records, in pages, changed by id

LINODE_FIELDS = ("name", "target", "priority", "weight", "port", "service", "protocol",
                 "ttl_sec", "tag")


def _linode_error(status, reason, field=None):
    error = {"reason": reason}
    if field:
        error["field"] = field
    return _json(status, {"errors": [error]})


def _linode_page(items, query):
    """One page of a list, as Linode pages them; an error answer when the
    paging asked for is not one it takes."""
    fields = urllib.parse.parse_qs(query)
    try:
        page = int(fields.get("page", ["1"])[0])
        size = int(fields.get("page_size", ["100"])[0])
    except ValueError:
        return _linode_error(400, "Must be a number", "page")
    if not 25 <= size <= 500:
        return _linode_error(400, "page_size must be between 25 and 500", "page_size")
    pages = max(1, -(-len(items) // size))
    if page < 1:
        return _linode_error(400, "page must be 1 or greater", "page")
    return _json(200, {"data": items[(page - 1) * size:page * size], "page": page,
                       "pages": pages, "results": len(items)})


def linode(folder, headers, method, path, query, body):
    account = _load(folder, "linode.json")
    if not _bearer(headers, account):
        return _linode_error(401, "Invalid Token")
    # /v4/domains[/{id}/records[/{record id}]]
    rest = _segments(path, ["", "v4", "domains"])
    if rest is None or len(rest) not in (0, 2, 3) or (rest and rest[1] != "records"):
        return _linode_error(404, "Not found")
    domains = account.get("domains", [])
    if not rest:
        if method != "GET":
            return _linode_error(405, "Method not allowed")
        try:
            wanted = json.loads(headers.get("X-Filter", "") or "{}")
        except ValueError:
            return _linode_error(400, "Cannot parse filter", "X-Filter")
        if not isinstance(wanted, dict):
            return _linode_error(400, "Cannot parse filter", "X-Filter")
        return _linode_page([d for d in domains
                             if all(d.get(k) == v for k, v in wanted.items())], query)
    domain = next((d for d in domains if str(d["id"]) == rest[0]), None)
    if domain is None:
        return _linode_error(404, "Not found")
    records = [r for r in account.get("records", []) if r["domain_id"] == domain["id"]]
    if len(rest) == 2:
        if method != "GET":
            return _linode_error(405, "Method not allowed")
        return _linode_page([{k: v for k, v in r.items() if k != "domain_id"} for r in records],
                            query)
    record = next((r for r in records if str(r["id"]) == rest[2]), None)
    if record is None:
        return _linode_error(404, "Not found")
    if method != "PUT":
        return _linode_error(405, "Method not allowed")
    sent = _sent_json(body)
    if sent is None:
        return _linode_error(400, "Invalid JSON")
    if "target" in sent and record["type"] in ("A", "AAAA") and not _address_of(record["type"],
                                                                                sent["target"]):
        return _linode_error(400, f"Invalid {'IPv4' if record['type'] == 'A' else 'IPv6'} "
                             "address", "target")
    record.update({k: v for k, v in sent.items() if k in LINODE_FIELDS})
    _save(folder, "linode.json", account)
    return _json(200, {k: v for k, v in record.items() if k != "domain_id"})


# ---- Namecheap: one GET per host, XML that always comes with HTTP 200

def _namecheap_answer(errors, address=""):
    # The XML declares UTF-16 and is sent as UTF-8, as Namecheap's is.
    lines = ['<?xml version="1.0" encoding="utf-16"?>', "<interface-response>",
             "  <Command>SETDNSHOST</Command>", "  <Language>eng</Language>"]
    if address:
        lines.append(f"  <IP>{address}</IP>")
    lines.append(f"  <ErrCount>{len(errors)}</ErrCount>")
    if errors:
        lines.append("  <errors>")
        lines += [f"    <Err{i}>{e}</Err{i}>" for i, e in enumerate(errors, 1)]
        lines.append("  </errors>")
    else:
        lines.append("  <errors />")
    lines += [f"  <ResponseCount>{len(errors)}</ResponseCount>",
              "  <responses />" if not errors else "  <responses>" + "".join(
                  f"<response><Description>{e}</Description></response>" for e in errors)
              + "</responses>",
              "  <Done>true</Done>", "  <debug><![CDATA[]]></debug>", "</interface-response>"]
    return 200, "\r\n".join(lines) + "\r\n", []


def namecheap(folder, path, query, peer):
    if path != "/update":
        return 404, "", []
    fields = urllib.parse.parse_qs(query, keep_blank_values=True)
    field = lambda name: fields.get(name, [""])[0]  # noqa: E731
    everything = _load(folder, "namecheap.json")
    account = everything.get("domains", {}).get(field("domain").lower())
    if account is None or field("password") != account.get("password"):
        return _namecheap_answer(["Passwords do not match"])
    host = field("host").lower() or "@"
    address = field("ip") or peer
    if _family(address) != 4:
        return _namecheap_answer(["Invalid IP"])
    if host not in account.get("hosts", {}):
        return _namecheap_answer(["No Records updated. A record not Found;"])
    account["hosts"][host] = address
    _save(folder, "namecheap.json", everything)
    return _namecheap_answer([], address)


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
    if host == "api.gandi.net":
        return gandi(folder, headers, method, path, body)
    if host == "api.digitalocean.com":
        return digitalocean(folder, headers, method, path, query, body)
    if host == "api.hetzner.cloud":
        return hetzner(folder, state, headers, method, path, body)
    if host == "api.linode.com":
        return linode(folder, headers, method, path, query, body)
    if method != "GET":
        return 405, "", []
    if host == "www.duckdns.org":
        return duckdns(folder, state, path, query, peer)
    if host == "sync.afraid.org":
        return freedns(folder, state, 4, path, query, peer)
    if host == "v6.sync.afraid.org":
        return freedns(folder, state, 6, path, query, peer)
    if host == "dynamicdns.park-your-domain.com":
        return namecheap(folder, path, query, peer)
    return 404, "", []
