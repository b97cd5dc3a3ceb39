"""A DNS server on 127.0.0.1 (UDP) for the mail-exchanger tests, on Debian's python3-dnslib: every
query is written in hexadecimal to queries.log in the folder and answered with one MX record, whose
exchange name dnslib compresses against the names before it.
  --exchange NAME   the exchanger's name (default "localhost")
  --silent          nothing is answered
Prints "ready PORT"; ends on SIGTERM.
"""
import argparse
import os
import socket

from dnslib import MX, QTYPE, RR, DNSRecord

parser = argparse.ArgumentParser()
parser.add_argument("folder")
parser.add_argument("--exchange", default="localhost")
parser.add_argument("--silent", action="store_true")
args = parser.parse_args()

sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind(("127.0.0.1", 0))
print("ready %d" % sock.getsockname()[1], flush=True)

while True:
    query, peer = sock.recvfrom(4096)
    with open(os.path.join(args.folder, "queries.log"), "a") as f:
        f.write(query.hex() + "\n")
    if args.silent:
        continue
    request = DNSRecord.parse(query)
    reply = request.reply()
    reply.add_answer(RR(request.q.qname, QTYPE.MX, ttl=300, rdata=MX(args.exchange, 10)))
    sock.sendto(reply.pack(), peer)
