#!/usr/bin/env python3
"""Writes glTF 2.0 model files for the glTF reader.

  make_gltf_files.py seeds [folder]
      small .gltf and .glb files of many shapes: the seed corpus of the
      reader's fuzz target (fuzz/models/corpus_gltf by default)
  make_gltf_files.py bench <folder>
      grid.glb: 1,000,000 triangles in one primitive (positions, normals,
      texture coordinates, 32-bit indices), for the load-time benchmark
"""
import base64
import json
import os
import struct
import sys
import zlib

FLOAT, UBYTE, USHORT, UINT = 5126, 5121, 5123, 5125


class Model:
    """One buffer of views, and the JSON records that point into it."""

    def __init__(self):
        self.bin = bytearray()
        self.doc = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [],
                    "meshes": [], "accessors": [], "bufferViews": []}

    def view(self, data, stride=None):
        while len(self.bin) % 4:
            self.bin.append(0)
        v = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)}
        if stride:
            v["byteStride"] = stride
        self.bin += data
        self.doc["bufferViews"].append(v)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, data, ctype, count, kind, **more):
        self.doc["accessors"].append(dict(bufferView=self.view(data), componentType=ctype, count=count,
                                          type=kind, **more))
        return len(self.doc["accessors"]) - 1

    def floats(self, values, per):
        return self.accessor(struct.pack("<%df" % len(values), *values), FLOAT, len(values) // per,
                             "VEC3" if per == 3 else "VEC2")

    def indices(self, values, ctype=USHORT):
        fmt = {UBYTE: "B", USHORT: "H", UINT: "I"}[ctype]
        return self.accessor(struct.pack("<%d%s" % (len(values), fmt), *values), ctype, len(values), "SCALAR")

    def add(self, kind, record):
        self.doc.setdefault(kind, []).append(record)
        return len(self.doc[kind]) - 1

    def gltf(self, uri=None):
        doc = dict(self.doc)
        doc["buffers"] = [{"byteLength": len(self.bin),
                           "uri": uri or "data:application/octet-stream;base64," +
                           base64.b64encode(bytes(self.bin)).decode()}]
        return json.dumps(doc, separators=(",", ":")).encode()

    def glb(self):
        doc = dict(self.doc)
        doc["buffers"] = [{"byteLength": len(self.bin)}]
        text = json.dumps(doc, separators=(",", ":")).encode()
        text += b" " * (-len(text) % 4)
        data = bytes(self.bin) + b"\0" * (-len(self.bin) % 4)
        body = struct.pack("<I", len(text)) + b"JSON" + text + struct.pack("<I", len(data)) + b"BIN\0" + data
        return b"glTF" + struct.pack("<II", 2, 12 + len(body)) + body


SQUARE = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0]
UV = [0, 1, 1, 1, 1, 0, 0, 0]



def png(width, height, pixel):
    """An RGBA PNG whose pixel (x, y) is pixel(x, y), four bytes."""
    def part(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"".join(pixel(x, y) for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + part(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            part(b"IDAT", zlib.compress(rows)) + part(b"IEND", b""))


PNG = png(4, 4, lambda x, y: bytes([255 * (x < 2), 255 * (y < 2), 128, 255 - 60 * x]))


def square(material=None, mode=None, ctype=USHORT, normals=False, uv=False):
    m = Model()
    prim = {"attributes": {"POSITION": m.floats(SQUARE, 3)}}
    order = {None: [0, 1, 2, 0, 2, 3], 5: [0, 1, 3, 2], 6: [0, 1, 2, 3]}[mode]
    prim["indices"] = m.indices(order, ctype)
    if mode:
        prim["mode"] = mode
    if normals:
        prim["attributes"]["NORMAL"] = m.floats([0, 0, 1] * 4, 3)
    if uv:
        prim["attributes"]["TEXCOORD_0"] = m.floats(UV, 2)
    if material is not None:
        prim["material"] = m.add("materials", material)
    m.doc["meshes"].append({"name": "square", "primitives": [prim]})
    m.doc["nodes"].append({"mesh": 0})
    return m


def seeds(folder):
    os.makedirs(folder, exist_ok=True)
    files = {}
    files["one.gltf"] = square({"pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}}).gltf()
    files["one.glb"] = square(normals=True, uv=True).glb()
    files["strip.gltf"] = square(mode=5, ctype=UBYTE).gltf()
    files["fan.glb"] = square(mode=6, ctype=UINT).glb()

    nested = square({"alphaMode": "MASK", "alphaCutoff": 0.3, "doubleSided": True})
    nested.doc["nodes"] = [{"translation": [1, 2, 3], "rotation": [0, 0, 0.7071, 0.7071], "children": [1]},
                           {"scale": [2, 2, 2], "mesh": 0, "children": [2]},
                           {"matrix": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1], "mesh": 0}]
    files["nested.gltf"] = nested.gltf()

    two = Model()
    a, b = two.floats(SQUARE, 3), two.floats([x + 2 for x in SQUARE], 3)
    i = two.indices([0, 1, 2, 0, 2, 3])
    two.doc["meshes"].append({"primitives": [
        {"attributes": {"POSITION": a}, "indices": i, "material": two.add("materials", {"alphaMode": "BLEND"})},
        {"attributes": {"POSITION": b}, "material": two.add("materials", {"emissiveFactor": [1, 0, 0]})}]})
    two.doc["nodes"].append({"mesh": 0})
    files["two.gltf"] = two.gltf()

    textured = square({"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}, "normalTexture": {"index": 1}},
                      uv=True)
    textured.add("images", {"uri": "data:image/png;base64," + base64.b64encode(PNG).decode()})
    textured.add("images", {"bufferView": textured.view(PNG), "mimeType": "image/png"})
    textured.add("textures", {"source": 0})
    textured.add("textures", {"source": 1})
    files["textured.glb"] = textured.glb()
    external = square({"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}, uv=True)
    external.add("images", {"uri": "some%20image.png"})
    external.add("textures", {"source": 0})
    files["external.gltf"] = external.gltf("square.bin")

    strided = Model()
    interleaved = struct.pack("<20f", *[v for k in range(4) for v in SQUARE[3 * k:3 * k + 3] + UV[2 * k:2 * k + 2]])
    view = strided.view(interleaved, stride=20)
    strided.doc["accessors"] += [{"bufferView": view, "componentType": FLOAT, "count": 4, "type": "VEC3"},
                                 {"bufferView": view, "byteOffset": 12, "componentType": FLOAT, "count": 4,
                                  "type": "VEC2"}]
    strided.doc["meshes"].append({"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}}]})
    strided.doc["nodes"].append({"mesh": 0})
    files["strided.gltf"] = strided.gltf()

    draco = square()
    draco.doc["extensionsRequired"] = ["KHR_draco_mesh_compression"]
    files["draco.gltf"] = draco.gltf()
    files["lines.gltf"] = square(mode=None).gltf().replace(b'"indices":1', b'"indices":1,"mode":1')
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def bench(folder):
    os.makedirs(folder, exist_ok=True)
    columns, rows = 1000, 500  # quads: 2 * 1000 * 500 = 1,000,000 triangles
    positions, normals, uvs, indices = [], [], [], []
    for y in range(rows + 1):
        for x in range(columns + 1):
            positions += [x * 0.01, y * 0.01, ((x * 7 + y * 13) % 17) * 0.001]
            normals += [0, 0, 1]
            uvs += [x / columns, y / rows]
    for y in range(rows):
        for x in range(columns):
            a = y * (columns + 1) + x
            indices += [a, a + 1, a + columns + 2, a, a + columns + 2, a + columns + 1]
    m = Model()
    prim = {"attributes": {"POSITION": m.floats(positions, 3), "NORMAL": m.floats(normals, 3),
                           "TEXCOORD_0": m.floats(uvs, 2)},
            "indices": m.indices(indices, UINT), "material": m.add("materials", {})}
    m.doc["meshes"].append({"name": "grid", "primitives": [prim]})
    m.doc["nodes"].append({"mesh": 0})
    with open(os.path.join(folder, "grid.glb"), "wb") as f:
        f.write(m.glb())


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "seeds":
        here = os.path.dirname(os.path.abspath(__file__))
        seeds(sys.argv[2] if len(sys.argv) >= 3 else os.path.join(here, "..", "fuzz", "models", "corpus_gltf"))
    elif len(sys.argv) == 3 and sys.argv[1] == "bench":
        bench(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
