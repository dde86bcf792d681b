#!/usr/bin/env python3
"""A JSON-RPC test server over HTTPS on 127.0.0.1, for the tests of the update server's client.

Usage: jsonrpc_test_server.py CERT KEY FOLDER

It listens at a port the system picks and writes that port into FOLDER/port. Each request is
recorded as one JSON line in FOLDER/requests.jsonl: {"method", "path", "headers" (names in
lower case), "body" (the body, inflated when it came with gzip encoding)}. The answers come in
order from the JSON list in FOLDER/script.json, each taken out as it is used:
  {"status": 200, "reason": "OK", "json": value or "body": text, "gzip": true,
   "delay": seconds, "echo_id": true}
"json" is sent as JSON text; with "echo_id" (the default) its "id" becomes the request's id.
Without a scripted answer the reply is a result of null for the request's id. The server ends
when its standard input closes.
"""
import gzip
import http.server
import json
import os
import ssl
import sys
import threading
import time

cert, key, folder = sys.argv[1:4]
lock = threading.Lock()


def next_answer():
    path = os.path.join(folder, "script.json")
    with lock:
        try:
            with open(path, encoding="utf-8") as f:
                script = json.load(f)
        except (OSError, ValueError):
            script = []
        if not script:
            return {}
        answer = script.pop(0)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(script, f)
        os.replace(path + ".tmp", path)
        return answer


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length)
        body = raw
        if self.headers.get("Content-Encoding", "").lower() == "gzip":
            body = gzip.decompress(raw)
        text = body.decode("utf-8", "replace")
        record = {
            "method": self.command,
            "path": self.path,
            "headers": {name.lower(): value for name, value in self.headers.items()},
            "body": text,
        }
        with lock:
            with open(os.path.join(folder, "requests.jsonl"), "a", encoding="utf-8") as f:
                f.write(json.dumps(record) + "\n")
        try:
            request_id = json.loads(text).get("id")
        except (ValueError, AttributeError):
            request_id = None
        answer = next_answer()
        time.sleep(answer.get("delay", 0))
        if "body" in answer:
            payload = answer["body"].encode("utf-8")
        else:
            value = answer.get("json", {"jsonrpc": "2.0", "id": None, "result": None})
            if isinstance(value, dict) and answer.get("echo_id", True):
                value["id"] = request_id
            payload = json.dumps(value).encode("utf-8")
        compress = answer.get("gzip", True)
        if compress:
            payload = gzip.compress(payload)
        try:
            self.send_response(answer.get("status", 200), answer.get("reason"))
            self.send_header("Content-Type", "application/json")
            if compress:
                self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)
        except OSError:
            pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    port_file = os.path.join(folder, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    os._exit(0)


main()
