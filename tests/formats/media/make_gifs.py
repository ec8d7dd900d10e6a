import random, sys
from PIL import Image
out = sys.argv[1]
rng = random.Random(1234)

def palette(n, seed):
    r = random.Random(seed)
    return [r.randrange(256) for _ in range(3 * n)]

def save(name, w, h, pixels, pal, **options):
    im = Image.new("P", (w, h))
    im.putpalette(pal)
    im.putdata(pixels)
    path = f"{out}/{name}.gif"
    im.save(path, optimize=False, **options)
    back = Image.open(path)
    back.load()
    if back.size != (w, h) or list(back.getdata()) != pixels:
        sys.exit(f"{name}: PIL does not read back its own file")
    with open(f"{out}/{name}.idx", "wb") as f:
        f.write(bytes(pixels))
    with open(f"{out}/{name}.pal", "wb") as f:
        f.write(bytes((pal + [0] * 768)[:768]))

w, h = 37, 29
save("interlaced", w, h, [(x * 7 + y * 3) % 256 for y in range(h) for x in range(w)], palette(256, 1), interlace=True)
save("local", 20, 11, [(x + y) % 16 for y in range(11) for x in range(20)], palette(16, 2), include_color_table=True, interlace=False)
save("extensions", 16, 16, [rng.randrange(8) for _ in range(256)], palette(8, 3), interlace=False,
     comment=b"made by PIL", duration=120, transparency=3, loop=0)
save("noise", 211, 197, [rng.randrange(256) for _ in range(211 * 197)], palette(256, 4), interlace=False)
