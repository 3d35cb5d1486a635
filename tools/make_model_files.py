#!/usr/bin/env python3
"""Writes 3DS and OBJ model files for the model readers.

  make_model_files.py seeds [3ds-folder obj-folder]
      small files of many shapes: the seed corpora of the reader fuzz targets
      (fuzz/models/corpus_3ds, fuzz/models/corpus_obj by default)
  make_model_files.py bench <folder>
      grid.obj and grid.3ds, the same 1,000,000 triangles in 100 meshes of
      10,000 (3DS counts are 16-bit), for the load-time benchmark
"""
import math
import os
import struct
import sys


# ---- 3DS chunks ----

def chunk(cid, *parts):
    body = b"".join(parts)
    return struct.pack("<HI", cid, len(body) + 6) + body


def name(s):
    return s.encode() + b"\0"


def points(xyz):
    return chunk(0x4110, struct.pack("<H", len(xyz) // 3), struct.pack("<%df" % len(xyz), *xyz))


def map_coords(uv):
    return chunk(0x4140, struct.pack("<H", len(uv) // 2), struct.pack("<%df" % len(uv), *uv))


def faces(tris, *inside):
    data = b"".join(struct.pack("<4H", a, b, c, 7) for a, b, c in tris)
    return chunk(0x4120, struct.pack("<H", len(tris)), data, *inside)


def group(material, indices):
    return chunk(0x4130, name(material), struct.pack("<H%dH" % len(indices), len(indices), *indices))


def smoothing(count):
    return chunk(0x4150, struct.pack("<%dI" % count, *([1] * count)))


def local_axis():
    return chunk(0x4160, struct.pack("<12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0))


def mesh_object(object_name, *parts):
    return chunk(0x4000, name(object_name), chunk(0x4100, *parts))


def colour(cid, r, g, b):
    return chunk(cid, chunk(0x0011, bytes([r, g, b])))


def material(material_name, *parts):
    return chunk(0xAFFF, chunk(0xA000, name(material_name)), *parts)


def transparency(percent):
    return chunk(0xA050, chunk(0x0030, struct.pack("<H", percent)))


def texture(file_name):
    return chunk(0xA200, chunk(0xA300, name(file_name)))


def file_3ds(*editor_parts, extra=b""):
    return chunk(0x4D4D, chunk(0x0002, struct.pack("<I", 3)), chunk(0x3D3D, *editor_parts), extra)


def key_frames(*node_names):
    nodes = b"".join(chunk(0xB002, chunk(0xB010, name(n), struct.pack("<HHH", 0, 0, 0xFFFF))) for n in node_names)
    return chunk(0xB000, chunk(0xB00A, struct.pack("<H", 5), name("MAXSCENE"), struct.pack("<I", 100)), nodes)


QUAD = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0]
QUAD_TRIS = [(0, 1, 2), (0, 2, 3)]


def seeds(folder_3ds, folder_obj):
    os.makedirs(folder_3ds, exist_ok=True)
    os.makedirs(folder_obj, exist_ok=True)
    models = {
        "textured.3ds": file_3ds(
            material("brick", colour(0xA020, 200, 80, 40), colour(0xA030, 255, 255, 255), transparency(30),
                     chunk(0xA081), texture("BRICK.TGA")),
            mesh_object("wall", local_axis(), points(QUAD), map_coords([0, 0, 1, 0, 1, 1, 0, 1]),
                        faces(QUAD_TRIS, group("brick", [0, 1]), smoothing(2)))),
        "two_meshes.3ds": file_3ds(
            material("red", colour(0xA020, 255, 0, 0)),
            material("blue", colour(0xA020, 0, 0, 255), chunk(0xA050, chunk(0x0031, struct.pack("<f", 0.5)))),
            mesh_object("first", points(QUAD), faces(QUAD_TRIS, group("red", [1]), group("blue", [0]))),
            mesh_object("second_with_a_long_name", points([0, 0, 1, 1, 0, 1, 0, 1, 1]), map_coords([0.5, 0.5]),
                        faces([(0, 1, 2)], group("blue", [0]), group("missing", [0])))),
        "scene.3ds": file_3ds(
            chunk(0x3D3E, struct.pack("<I", 3)),
            material("black", colour(0xA020, 0, 0, 0), chunk(0xA010, chunk(0x0011, bytes([0, 0, 0])))),
            chunk(0x4000, name("lamp"), chunk(0x4600, struct.pack("<3f", 1, 2, 3))),
            chunk(0x4000, name("cam"), chunk(0x4700, struct.pack("<8f", 0, 0, 0, 1, 1, 1, 0, 45))),
            mesh_object("box", points(QUAD), faces(QUAD_TRIS, group("black", [0, 1]))),
            extra=key_frames("box", "lamp")),
        "material_after.3ds": file_3ds(
            mesh_object("early", points(QUAD), faces(QUAD_TRIS, group("late", [0, 1]))),
            material("late", colour(0xA020, 1, 2, 3), chunk(0xA020, chunk(0x0012, bytes([9, 9, 9]))))),
        "empty.3ds": file_3ds(),
    }
    for file_name, data in models.items():
        with open(os.path.join(folder_3ds, file_name), "wb") as f:
            f.write(data)
    texts = {
        "triangle.obj": "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
        "two_objects.obj": "o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n"
                           "o b\nv 5 0 0\nv 6 0 0\nv 5 1 0\nv 6 1 0\nf 4 5 6\nf 7 6 5\n",
        "face_forms.obj": "# exporter\nmtllib x.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 1\n"
                          "vn 0 0 1\ng g\nusemtl m\ns off\nf 1/1/1 2/2/1 3/1/1\nf 2//1 4//1 3//1\nf 1 2 3 4\n",
        "crlf.obj": "v -1.5e0 +2.25 .5\r\nv 1E2 -0 3.\r\nv 0x1p3 inf 1e-40\r\n\r\nf 1 2 3\r\n",
        "numbers.obj": "v 123456789012345678901234 0.000000000000000000000001 1.571230313857086e-4\n"
                       "v 16777217 3.4028235e38 1e39\nv nan -nan 7\nf 3 2 1\n",
        "long_lines.obj": "#" + " " * 120 + "v 9 9 9\nv 1 2 3" + " " * 150 + "9\nv\nv 4 5\nv 7 8 9\nf 1 2 3 4 5\n",
    }
    for file_name, text in texts.items():
        with open(os.path.join(folder_obj, file_name), "w", newline="") as f:
            f.write(text)


# ---- Benchmark grids ----

MESHES = 100
COLUMNS, ROWS = 100, 50  # quads per mesh: 10,000 triangles


def grid(k):
    """Positions, texture coordinates and triangles of mesh k (zero-based)."""
    xyz, uv, tris = [], [], []
    for j in range(ROWS + 1):
        for i in range(COLUMNS + 1):
            x, y = i * 0.1 + (k % 10) * 11.0, j * 0.1 + (k // 10) * 6.0
            xyz += [x, y, 0.25 * math.sin(x * 1.3) * math.cos(y * 0.7)]
            uv += [i / COLUMNS, j / ROWS]
    for j in range(ROWS):
        for i in range(COLUMNS):
            a = j * (COLUMNS + 1) + i
            tris += [(a, a + 1, a + COLUMNS + 2), (a, a + COLUMNS + 2, a + COLUMNS + 1)]
    return xyz, uv, tris


def bench(folder):
    os.makedirs(folder, exist_ok=True)
    objects_3ds = []
    with open(os.path.join(folder, "grid.obj"), "w") as obj:
        obj.write("# %d triangles in %d objects\n" % (MESHES * COLUMNS * ROWS * 2, MESHES))
        first = 1
        for k in range(MESHES):
            xyz, uv, tris = grid(k)
            count = len(xyz) // 3
            lines = ["o grid_%d\n" % k]
            lines += ["v %.6f %.6f %.6f\n" % tuple(xyz[3 * v:3 * v + 3]) for v in range(count)]
            lines += ["vt %.6f %.6f\n" % tuple(uv[2 * v:2 * v + 2]) for v in range(count)]
            lines += ["vn 0.000000 0.000000 1.000000\n"] * count
            for a, b, c in tris:
                a, b, c = a + first, b + first, c + first
                lines.append("f %d/%d/%d %d/%d/%d %d/%d/%d\n" % (a, a, a, b, b, b, c, c, c))
            obj.write("".join(lines))
            first += count
            objects_3ds.append(mesh_object("grid_%d" % k, local_axis(), points([round(v, 6) for v in xyz]),
                                           map_coords(uv), faces(tris, group("grey", list(range(len(tris)))),
                                                                 smoothing(len(tris)))))
    # The same grids as quads whose corners take texture coordinates of their
    # own (1 to 4, so every shared position is split), and as bare triangles.
    with open(os.path.join(folder, "grid_quads.obj"), "w") as quads, \
            open(os.path.join(folder, "grid_plain.obj"), "w") as plain:
        quads.write("vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n")
        first = 1
        for k in range(MESHES):
            xyz, uv, tris = grid(k)
            count = len(xyz) // 3
            vertices = ["v %.6f %.6f %.6f\n" % tuple(xyz[3 * v:3 * v + 3]) for v in range(count)]
            q = ["o grid_%d\n" % k] + vertices
            p = ["o grid_%d\n" % k] + vertices
            for j in range(ROWS):
                for i in range(COLUMNS):
                    a = j * (COLUMNS + 1) + i + first
                    q.append("f %d/1 %d/2 %d/3 %d/4\n" % (a, a + 1, a + COLUMNS + 2, a + COLUMNS + 1))
            for a, b, c in tris:
                p.append("f %d %d %d\n" % (a + first, b + first, c + first))
            quads.write("".join(q))
            plain.write("".join(p))
            first += count
    with open(os.path.join(folder, "grid.3ds"), "wb") as f:
        f.write(file_3ds(material("grey", colour(0xA020, 180, 180, 180), colour(0xA030, 40, 40, 40)),
                         *objects_3ds, extra=key_frames(*("grid_%d" % k for k in range(MESHES)))))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    if len(sys.argv) >= 2 and sys.argv[1] == "seeds":
        models = os.path.join(here, "..", "fuzz", "models")
        seeds(*(sys.argv[2:4] if len(sys.argv) >= 4 else
                (os.path.join(models, "corpus_3ds"), os.path.join(models, "corpus_obj"))))
    elif len(sys.argv) == 3 and sys.argv[1] == "bench":
        bench(sys.argv[2])
    else:
        sys.exit(__doc__)
