"""C string literals for the code generators."""


def c_string(text):
    """text as a C string literal of its Windows-1252 bytes. Octal escapes end
    after three digits, so no digit that follows can join them."""
    out = ['"']
    for byte in text.encode("cp1252"):
        ch = chr(byte)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 32 <= byte < 127:
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)
