# Saves what a window shows on the screen as a PNG: window_png.py WINDOW_ID OUT.png (uses $DISPLAY).
# It reads the screen itself, so native dialogs and full screen are in the picture as a user sees them.
import ctypes, struct, sys, zlib


class XImage(ctypes.Structure):
    _fields_ = [
        ('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int), ('format', ctypes.c_int),
        ('data', ctypes.POINTER(ctypes.c_ubyte)), ('byte_order', ctypes.c_int), ('bitmap_unit', ctypes.c_int),
        ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int), ('depth', ctypes.c_int),
        ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int),
    ]


class Attributes(ctypes.Structure):
    # The head of XWindowAttributes; the rest is not read, but room is kept for it.
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int), ('height', ctypes.c_int), ('rest', ctypes.c_ubyte * 256)]


x11 = ctypes.cdll.LoadLibrary('libX11.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Attributes)]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]

display = x11.XOpenDisplay(None)
window = int(sys.argv[1], 0)
attributes = Attributes()
if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
    sys.exit('no such window')
image = x11.XGetImage(display, window, 0, 0, attributes.width, attributes.height, 0xFFFFFFFF, 2).contents
if image.bits_per_pixel != 32:
    sys.exit('unexpected pixel format')
raw = ctypes.string_at(image.data, image.bytes_per_line * image.height)
rows = bytearray()
for y in range(image.height):
    line = raw[y * image.bytes_per_line: y * image.bytes_per_line + image.width * 4]
    rows.append(0)
    # BGRX in memory to RGB.
    rgb = bytearray(image.width * 3)
    rgb[0::3] = line[2::4]
    rgb[1::3] = line[1::4]
    rgb[2::3] = line[0::4]
    rows += rgb


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', image.width, image.height, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(bytes(rows), 6)) + chunk(b'IEND', b'')
with open(sys.argv[2], 'wb') as out:
    out.write(png)
