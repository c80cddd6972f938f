#!/usr/bin/env python3
"""send_frame.py SOCKET MESSAGE WPARAM [LPARAM]: sends one instance-channel frame (message u32,
reserved u32, wParam u64, lParam i64, little-endian) and prints the answer byte (1 handled,
0 refused; nothing when there was no answer)."""
import socket
import struct
import sys

path, message, wparam = sys.argv[1], int(sys.argv[2], 0), int(sys.argv[3], 0)
lparam = int(sys.argv[4], 0) if len(sys.argv) > 4 else 0
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(5)
s.connect(path)
s.sendall(struct.pack("<IIQq", message, 0, wparam, lparam))
answer = s.recv(1)
print(answer[0] if answer else "")
