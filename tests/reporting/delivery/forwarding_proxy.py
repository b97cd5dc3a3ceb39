"""A forwarding web proxy on 127.0.0.1 for the upload tests: requests with an absolute address are
carried to their server and the answer back; each one is noted in carried.log in the folder with
its Proxy-Authorization header. Prints "ready PORT"; ends on SIGTERM.
"""
import http.client
import os
import sys
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

folder = sys.argv[1]


class Proxy(BaseHTTPRequestHandler):
    def do_POST(self):
        target = urllib.parse.urlsplit(self.path)
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(os.path.join(folder, "carried.log"), "a") as f:
            f.write("%s %s %s\n" % (self.command, self.path, self.headers.get("Proxy-Authorization", "")))
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("proxy-authorization", "proxy-connection")}
        upstream = http.client.HTTPConnection(target.hostname, target.port, timeout=30)
        upstream.request(self.command, target.path or "/", body=body, headers=headers)
        answer = upstream.getresponse()
        data = answer.read()
        self.send_response(answer.status)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *a):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
print("ready %d" % server.server_address[1], flush=True)
server.serve_forever()
