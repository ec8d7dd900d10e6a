# Writes WAV files with Python's wave module and, for every WAV file named on the command line
# (after the folder), a reference file NAME.ref: channels (u16), sample rate (u32), bits per
# sample (u16), then the sample bytes, all as Python's wave module reads them.
import struct, sys, wave

folder = sys.argv[1]

with wave.open(f"{folder}/py8.wav", "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(1)
    w.setframerate(8000)
    w.writeframes(bytes((i * 37) % 256 for i in range(31)))  # odd: the data chunk is padded

with wave.open(f"{folder}/py16.wav", "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<hh", i * 300 - 9000, 7000 - i * 211) for i in range(57)))

for name in sys.argv[2:]:
    with wave.open(f"{folder}/{name}.wav", "rb") as r:
        data = r.readframes(r.getnframes())
        header = struct.pack("<HIH", r.getnchannels(), r.getframerate(), 8 * r.getsampwidth())
    with open(f"{folder}/{name}.ref", "wb") as f:
        f.write(header + data)
