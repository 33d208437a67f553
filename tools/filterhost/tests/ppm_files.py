"""Binary PPM files (8 or 16 bits per sample) as numpy arrays, for the checks
that drive filterhost.exe."""
import numpy as np


def write_ppm(path, img, maxval):
    data = img.astype('>u2').tobytes() if maxval > 255 else img.astype(np.uint8).tobytes()
    with open(path, 'wb') as f:
        f.write(b'P6\n%d %d\n%d\n' % (img.shape[1], img.shape[0], maxval) + data)


def read_ppm(path):
    with open(path, 'rb') as f:
        raw = f.read()
    magic, dims, maxval, data = raw.split(b'\n', 3)
    w, h = map(int, dims.split())
    dtype = '>u2' if int(maxval) > 255 else np.uint8
    return np.frombuffer(data, dtype).reshape(h, w, 3).astype(np.int64), int(maxval)
