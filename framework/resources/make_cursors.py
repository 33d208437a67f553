#!/usr/bin/python3
# Writes the framework's preview cursor (a cross hair, hot spot in the middle)
# and the standalone program's window icon as Windows resource files.
import struct
import sys


def cursor_from_rows(rows, hot_x, hot_y):
    """A 32 x 32 two-colour cursor file from 32 text rows: '#' black, '.' white,
    anything else leaves the screen as it is."""
    size = 32
    and_rows, xor_rows = [], []
    for y in range(size):
        line = rows[y] if y < len(rows) else ''
        and_bits, xor_bits = (1 << size) - 1, 0
        for x in range(size):
            ch = line[x] if x < len(line) else ' '
            bit = 1 << (size - 1 - x)
            if ch in '#.':
                and_bits &= ~bit
            if ch == '.':
                xor_bits |= bit
        and_rows.append(and_bits)
        xor_rows.append(xor_bits)
    # Bottom-up rows. AND 1 leaves the screen; AND 0 paints the XOR colour (0 black, 1 white).
    body = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    body += struct.pack('<II', 0x00000000, 0x00FFFFFF)
    for row in reversed(xor_rows):
        body += struct.pack('>I', row)
    for row in reversed(and_rows):
        body += struct.pack('>I', row)
    header = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', size, size, 2, 0, hot_x, hot_y, len(body), 6 + 16)
    return header + entry + body


def cursor_bytes():
    rows = []
    for y in range(32):
        rows.append(''.join('#' if (x == 15 and 4 <= y <= 26 and abs(y - 15) > 2) or
                            (y == 15 and 4 <= x <= 26 and abs(x - 15) > 2) else ' ' for x in range(32)))
    return cursor_from_rows(rows, 15, 15)


def icon_bytes():
    images = []
    for size in (16, 32):
        body = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        for y in range(size - 1, -1, -1):
            for x in range(size):
                border = x in (0, size - 1) or y in (0, size - 1)
                grey = 40 if border else 80 + (x + y) * 160 // (2 * size)
                body += bytes((grey, grey, grey, 255))
        body += b'\0' * (((size + 31) // 32) * 4 * size)
        images.append((size, body))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, body in images:
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    for _, body in images:
        out += body
    return out


if __name__ == '__main__':
    folder = sys.argv[1] if len(sys.argv) > 1 else '.'
    with open(folder + '/preview.cur', 'wb') as f:
        f.write(cursor_bytes())
    with open(folder + '/filter.ico', 'wb') as f:
        f.write(icon_bytes())
