#!/usr/bin/python3
"""Draws the pictures of Noirvane's tool buttons, arrows and menu buttons as
24-bit BMP files and writes a resource script that names them.

  gen_pictures.py OUT_DIR

Each picture's top-left pixel is the key colour that the canvas makes
transparent. States: _off the normal look, _on the pressed tool, _grey not
available. The "2" tools of the toolbar carry a small menu mark.
"""
import os
import sys

from PIL import Image, ImageDraw

KEY = (255, 0, 255)
INK = {'off': (58, 58, 58), 'on': (20, 20, 20), 'grey': (165, 165, 165)}
PRESSED_FILL, PRESSED_EDGE = (196, 222, 246), (84, 140, 200)
W, H = 26, 24  # tool buttons are 13 x 12 dialog units


def canvas(state, size=(W, H)):
    im = Image.new('RGB', size, KEY)
    d = ImageDraw.Draw(im)
    if state == 'on':
        d.rounded_rectangle([1, 1, size[0] - 2, size[1] - 2], radius=3, fill=PRESSED_FILL, outline=PRESSED_EDGE)
    return im, d


def menu_mark(d, ink):
    d.polygon([(19, 18), (24, 18), (21, 21)], fill=ink)


def hand(d, ink):
    for x, top in ((8, 5), (11, 3), (14, 4), (17, 6)):
        d.rounded_rectangle([x, top, x + 2, 13], radius=1, fill=ink)
    d.line([(5, 11), (8, 15)], fill=ink, width=3)
    d.rounded_rectangle([7, 11, 19, 19], radius=3, fill=ink)


def eyedropper(d, ink):
    d.line([(7, 17), (15, 9)], fill=ink, width=2)  # glass tube
    d.line([(4, 20), (7, 17)], fill=ink, width=1)  # tip
    d.line([(13, 8), (17, 12)], fill=ink, width=2)  # collar
    d.ellipse([16, 4, 21, 9], fill=ink)  # rubber bulb


def cross(d, ink):
    d.ellipse([6, 5, 19, 18], outline=ink, width=2)
    d.line([(12, 2), (12, 21)], fill=ink, width=1)
    d.line([(3, 11), (22, 11)], fill=ink, width=1)


def brush(d, ink):
    d.line([(11, 13), (20, 3)], fill=ink, width=3)
    d.polygon([(5, 20), (7, 14), (11, 12), (13, 15), (10, 18)], fill=ink)


def eraser(d, ink):
    d.polygon([(4, 15), (13, 6), (20, 12), (11, 21)], outline=ink, fill=(236, 236, 236))
    d.polygon([(4, 15), (8, 11), (15, 17), (11, 21)], fill=ink)
    d.line([(11, 21), (21, 21)], fill=ink, width=1)


def splitdrag(d, ink):
    for y in range(2, 22, 4):
        d.line([(12, y), (12, y + 2)], fill=ink, width=2)
    d.polygon([(3, 11), (8, 7), (8, 15)], fill=ink)
    d.polygon([(22, 11), (17, 7), (17, 15)], fill=ink)


def turn_arrow(d, ink, mirror):
    pts_arc = [(6, 6, 20, 20)]
    if not mirror:
        d.arc(pts_arc[0], start=180, end=420, fill=ink, width=2)
        d.polygon([(2, 11), (10, 11), (6, 16)], fill=ink)
    else:
        d.arc(pts_arc[0], start=120, end=360, fill=ink, width=2)
        d.polygon([(16, 11), (24, 11), (20, 16)], fill=ink)


GLYPHS = {
    'hand': hand, 'eyedropper': eyedropper, 'cross': cross, 'brush': brush, 'eraser': eraser,
    'splitdrag': splitdrag,
    'undo': lambda d, ink: turn_arrow(d, ink, False), 'redo': lambda d, ink: turn_arrow(d, ink, True),
}

TOOLS = [
    ('hand', ('on', 'off')), ('eyedropper', ('on', 'off', 'grey')), ('eyedropper2', ('on', 'off', 'grey')),
    ('cross', ('on', 'off')), ('cross2', ('on', 'off', 'grey')), ('brush', ('on', 'off')),
    ('brush2', ('on', 'off', 'grey')), ('eraser', ('on', 'off')), ('splitdrag', ('on', 'off')),
    ('undo', ('off', 'grey')), ('redo', ('off', 'grey')),
]


def arrow(direction):
    im, d = canvas('off', (20, 20))
    ink = INK['off']
    shapes = {'left': [(5, 10), (14, 4), (14, 16)], 'right': [(15, 10), (6, 4), (6, 16)],
              'up': [(10, 5), (4, 14), (16, 14)], 'down': [(10, 15), (4, 6), (16, 6)]}
    d.polygon(shapes[direction], fill=ink)
    return im


def menu_button(themed):
    im = Image.new('RGB', (22, 22), KEY)
    d = ImageDraw.Draw(im)
    if themed:
        d.rounded_rectangle([1, 1, 20, 20], radius=4, fill=(246, 246, 246), outline=(150, 150, 150))
    else:
        d.rectangle([1, 1, 20, 20], fill=(212, 208, 200))
        d.line([(1, 20), (1, 1), (20, 1)], fill=(255, 255, 255))
        d.line([(2, 20), (20, 20), (20, 2)], fill=(64, 64, 64))
    d.polygon([(6, 9), (16, 9), (11, 15)], fill=INK['off'])
    return im


def pictures():
    out = {}
    for name, states in TOOLS:
        base = name.rstrip('2')
        for state in states:
            im, d = canvas(state)
            GLYPHS[base](d, INK[state])
            if name.endswith('2'):
                menu_mark(d, INK[state])
            out['%s_%s.bmp' % (name, state)] = im
    for direction in ('left', 'right', 'up', 'down'):
        out['arrow_%s.bmp' % direction] = arrow(direction)
    out['buttonmenu_simple3.bmp'] = menu_button(True)
    out['buttonmenu_simple2.bmp'] = menu_button(False)
    return out


def write_picture_resources(argv, pictures, rc_name, comment):
    """gen_pictures.py OUT_DIR: the pictures (name -> image) as BMP files in
    OUT_DIR/pictures and the resource script OUT_DIR/rc_name that names them,
    each written to a temporary file and renamed."""
    if len(argv) != 2:
        sys.exit('usage: gen_pictures.py OUT_DIR')
    folder = os.path.join(argv[1], 'pictures')
    os.makedirs(folder, exist_ok=True)
    rc = ['// ' + comment]
    for name, im in sorted(pictures.items()):
        path = os.path.join(folder, name)
        im.save(path + '.tmp', format='BMP')
        os.replace(path + '.tmp', path)
        rc.append('%s BITMAP "%s"' % (name, path))
    target = os.path.join(argv[1], rc_name)
    with open(target + '.tmp', 'w') as f:
        f.write('\n'.join(rc) + '\n')
    os.replace(target + '.tmp', target)


def main():
    write_picture_resources(sys.argv, pictures(), 'nv_pictures.rc',
                            'Generated by products/noirvane/tools/gen_pictures.py: the pictures of the tool buttons.')


if __name__ == '__main__':
    main()
