"""A web server on 127.0.0.1 for the upload tests: every request is stored in the folder as
req-N.json (method, path, headers) and req-N.body (the body's bytes).
  --status CODE   answers every request with that status and the text "Servidor em manutenção"
  --tls CERT KEY  serves HTTPS with that certificate
  --redirect PATH CODE LOCATION   a request to PATH is answered with CODE and that Location, as
                  nginx answers a POST to a folder's address without its "/" with 301
Prints "ready PORT"; ends on SIGTERM.
"""
import argparse
import json
import os
import ssl
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

parser = argparse.ArgumentParser()
parser.add_argument("folder")
parser.add_argument("--status", type=int, default=200)
parser.add_argument("--tls", nargs=2)
parser.add_argument("--redirect", nargs=3, action="append", default=[])
args = parser.parse_args()
counter = 0
lock = threading.Lock()


class Recorder(BaseHTTPRequestHandler):
    def do_POST(self):
        global counter
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with lock:
            counter += 1
            base = os.path.join(args.folder, "req-%d" % counter)
        with open(base + ".body", "wb") as f:
            f.write(body)
        with open(base + ".json", "w") as f:
            json.dump({"method": self.command, "path": self.path, "headers": dict(self.headers.items())}, f)
        for path, code, location in args.redirect:
            if self.path.split("?")[0] == path:
                self.send_response(int(code))
                if location:
                    self.send_header("Location", location)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        text = ("Servidor em manutenção" if args.status >= 400 else "ok").encode()
        self.send_response(args.status)
        self.send_header("Content-Length", str(len(text)))
        self.end_headers()
        self.wfile.write(text)

    def log_message(self, *a):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Recorder)
if args.tls:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.tls[0], args.tls[1])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("ready %d" % server.server_address[1], flush=True)
server.serve_forever()
