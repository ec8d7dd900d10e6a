# Decodes every frame of an FLC file with PIL and writes the frames' palette indices one after
# the other to the output file, then the first frame's palette (768 bytes).
import sys
from PIL import Image

im = Image.open(sys.argv[1])
frames = []
palette = bytes((im.getpalette() + [0] * 768)[:768])
index = 0
while True:
    try:
        im.seek(index)
    except EOFError:
        break
    im.load()
    frames.append(im.tobytes())
    index += 1
with open(sys.argv[2], "wb") as f:
    f.write(b"".join(frames) + palette)
