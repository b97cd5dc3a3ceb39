"""A DNS server on 127.0.0.1 (UDP) for the mail-exchanger tests: every query is written in
hexadecimal to queries.log in the folder and answered with one MX record.
  --exchange NAME   the exchanger's name (default "localhost")
  --compress        the exchanger is written as its first label and a pointer to the question's name
  --silent          nothing is answered
Prints "ready PORT"; ends on SIGTERM.
"""
import argparse
import os
import socket
import struct

parser = argparse.ArgumentParser()
parser.add_argument("folder")
parser.add_argument("--exchange", default="localhost")
parser.add_argument("--compress", action="store_true")
parser.add_argument("--silent", action="store_true")
args = parser.parse_args()

sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind(("127.0.0.1", 0))
print("ready %d" % sock.getsockname()[1], flush=True)


def labels(name):
    return b"".join(bytes([len(p)]) + p.encode() for p in name.split(".") if p) + b"\0"


while True:
    query, peer = sock.recvfrom(4096)
    with open(os.path.join(args.folder, "queries.log"), "a") as f:
        f.write(query.hex() + "\n")
    if args.silent:
        continue
    end = 12
    while query[end] != 0:
        end += query[end] + 1
    question = query[12:end + 5]
    if args.compress:
        first = args.exchange.split(".")[0].encode()
        exchange = bytes([len(first)]) + first + b"\xc0\x0c"
    else:
        exchange = labels(args.exchange)
    rdata = struct.pack(">H", 10) + exchange
    answer = b"\xc0\x0c" + struct.pack(">HHIH", 15, 1, 300, len(rdata)) + rdata
    header = query[:2] + b"\x81\x80" + struct.pack(">HHHH", 1, 1, 0, 0)
    sock.sendto(header + question + answer, peer)
