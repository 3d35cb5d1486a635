#!/usr/bin/env python3
"""Writes the files the demo scene (Data/script.txt) plays with: models (OBJ
with their material libraries, 3DS), textures and their companions (light
map, normal map), a glTF model, the six sky-box faces, particle and flare sprites, and the
ARB and GLSL programs.

  make_demo_data.py <folder>

Everything is computed here, nothing is copied; the same run gives the same
bytes. The build runs it into its data folder (tools/CMakeLists.txt).
"""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_model_files as m3ds  # noqa: E402  (3DS chunk writers)
import make_gltf_files as gltf  # noqa: E402  (glTF writers)


# ---- images ----

def write_png(path, w, h, pixel, alpha=False):
    """pixel(x, y) -> (r, g, b[, a]) floats 0..1, y counted from the top."""
    channels = 4 if alpha else 3
    rows = []
    for y in range(h):
        row = bytearray(b"\0")
        for x in range(w):
            c = pixel(x, y)
            row += bytes(max(0, min(255, int(v * 255 + 0.5))) for v in c[:channels])
        rows.append(bytes(row))

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    head = struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0)
    data = chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + data)


def hash_noise(x, y, seed):
    """A repeatable value 0..1 for integer x, y."""
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def smooth_noise(u, v, cells, seed):
    """Value noise over a grid of cells x cells that wraps at the edges."""
    x, y = u * cells, v * cells
    x0, y0 = int(math.floor(x)), int(math.floor(y))
    fx, fy = x - x0, y - y0
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def at(i, j):
        return hash_noise(i % cells, j % cells, seed)
    top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx
    bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx
    return top * (1 - fy) + bottom * fy


def tiles(x, y):
    """Floor: 8 x 8 stone tiles with grout, the whole floor in one image."""
    size = 32
    tx, ty = x % size, y % size
    grout = tx < 2 or ty < 2
    n = smooth_noise(x / 256, y / 256, 16, 3) * 0.25
    if grout:
        return (0.25, 0.24, 0.22)
    shade = 0.62 + 0.12 * hash_noise(x // size, y // size, 1) + n
    return (shade, shade * 0.93, shade * 0.82)


# Where the floor's light map has pools of light, in floor texture units
# (0..1 over the floor): under the lamp's path and beside the fountain.
LIGHT_POOLS = [(0.5, 0.5, 0.22, 0.9), (0.78, 0.3, 0.12, 0.7), (0.22, 0.75, 0.14, 0.6)]


def tiles_lite(x, y):
    u, v = x / 128, y / 128
    level = 0.3
    for cu, cv, radius, strength in LIGHT_POOLS:
        d = math.hypot(u - cu, v - cv) / radius
        level += strength * max(0.0, 1 - d * d)
    level = min(level, 1.0)
    return (level, level * 0.95, level * 0.85)


def crate(x, y):
    """Wooden planks with a frame, 128 x 128."""
    edge = min(x, y, 127 - x, 127 - y)
    grain = smooth_noise(x / 128, y / 128 * 0.1, 32, 5) * 0.2
    if edge < 10:
        s = 0.45 + grain
    else:
        s = 0.62 + grain - (0.25 if y % 32 < 2 else 0)
    return (s, s * 0.7, s * 0.4)


def crate_normal(x, y):
    """The crate's normal map: the frame bevels out, the plank joints dip."""
    nx = ny = 0.0
    if x < 10:
        nx = -0.6
    elif x > 117:
        nx = 0.6
    if y < 10:
        ny = 0.6
    elif y > 117:
        ny = -0.6
    if 10 <= y <= 117 and y % 32 in (0, 1):
        ny = 0.7 if y % 32 == 0 else -0.7
    nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
    return (nx * 0.5 + 0.5, ny * 0.5 + 0.5, nz * 0.5 + 0.5)


def marble(x, y):
    n = smooth_noise(x / 128, y / 128, 8, 7) + 0.5 * smooth_noise(x / 128, y / 128, 16, 8)
    s = 0.5 + 0.5 * math.sin(x / 128 * 2 * math.pi * 3 + n * 6)
    return (0.55 + 0.4 * s, 0.6 + 0.35 * s, 0.75 + 0.25 * s)


def waves(x, y):
    n = smooth_noise(x / 128, y / 128, 8, 11) * 0.6 + smooth_noise(x / 128, y / 128, 16, 12) * 0.4
    return (0.05 + 0.2 * n, 0.25 + 0.3 * n, 0.45 + 0.35 * n)


def metal(x, y):
    s = 0.55 + 0.2 * smooth_noise(x / 128, y / 128 * 0.05, 64, 13) + (0.15 if (y // 16) % 2 else 0)
    return (s, s, s * 1.05)


def panel(x, y):
    """What the monitor shows before its texture view first renders."""
    return (0.1, 0.3 if (x // 16 + y // 16) % 2 else 0.15, 0.2)


def radial(glow_power, rays):
    def pixel(x, y):
        dx, dy = (x - 31.5) / 32, (y - 31.5) / 32
        r = math.hypot(dx, dy)
        v = max(0.0, 1 - r) ** glow_power
        if rays:
            a = math.atan2(dy, dx)
            v += max(0.0, 1 - r) ** 2 * 0.5 * abs(math.cos(a * 3)) ** 16
        v = min(v, 1.0)
        return (v, v, v * 0.9)
    return pixel


def sky_face(face):
    """Sky-box faces: a blue gradient with clouds over a band of hills on the
    sides. Going round, the sides follow each other as left, front, right,
    back, each from its left edge to its right, so the hills and clouds run
    on across the corners."""
    def pixel(x, y):
        v = y / 127  # 0 at the top of the image
        if face == "top":
            d = math.hypot(x - 63.5, y - 63.5) / 90
            return (0.25 + 0.15 * d, 0.4 + 0.2 * d, 0.8 + 0.1 * d)
        if face == "bottom":
            return (0.2, 0.22, 0.18)
        u = (["left", "front", "right", "back"].index(face) + x / 128) / 4  # 0..1 once round
        hill = 0.62 + 0.12 * smooth_noise(u, 0.5, 24, 21) + 0.05 * smooth_noise(u, 0.5, 96, 22)
        if v > hill:
            s = 0.25 + 0.1 * smooth_noise(u, v, 64, 30)
            return (s * 0.6, s, s * 0.55)
        cloud = max(0.0, smooth_noise(u, v * 0.5, 32, 25) - 0.55) * 2
        sky = (0.4 + 0.45 * v, 0.55 + 0.35 * v, 0.9 + 0.08 * v)
        return tuple(c + (1 - c) * cloud for c in sky)
    return pixel


# ---- models ----

def orient(tri, positions, outward):
    """The triangle wound counterclockwise as seen from the side `outward`
    (a function of the triangle's centre) points to."""
    a, b, c = (positions[i] for i in tri)
    u = [b[k] - a[k] for k in range(3)]
    w = [c[k] - a[k] for k in range(3)]
    n = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
    centre = [(a[k] + b[k] + c[k]) / 3 for k in range(3)]
    o = outward(centre)
    return tri if sum(n[k] * o[k] for k in range(3)) >= 0 else (tri[0], tri[2], tri[1])


def grid(n, size, uv_repeat=1.0):
    """n x n vertices over size x size in the y = 0 plane, facing up; vertex
    (column, row) is index column + n * row, as the water and fluid expect."""
    positions, uvs, tris = [], [], []
    for row in range(n):
        for col in range(n):
            positions.append((col / (n - 1) * size - size / 2, 0.0, row / (n - 1) * size - size / 2))
            uvs.append((col / (n - 1) * uv_repeat, row / (n - 1) * uv_repeat))
    for row in range(n - 1):
        for col in range(n - 1):
            q = col + n * row
            for t in ((q, q + 1, q + n + 1), (q, q + n + 1, q + n)):
                tris.append(orient(t, positions, lambda c: (0, 1, 0)))
    return positions, uvs, tris


def sphere(radius, rings, segments):
    positions, uvs, tris = [], [], []
    for r in range(rings + 1):
        phi = math.pi * r / rings
        for s in range(segments + 1):
            theta = 2 * math.pi * s / segments
            positions.append((radius * math.sin(phi) * math.cos(theta), radius * math.cos(phi),
                              radius * math.sin(phi) * math.sin(theta)))
            uvs.append((s / segments, 1 - r / rings))
    for r in range(rings):
        for s in range(segments):
            a = r * (segments + 1) + s
            b = a + segments + 1
            for t in ((a, b, a + 1), (a + 1, b, b + 1)):
                if len({positions[i] for i in t}) == 3:
                    tris.append(orient(t, positions, lambda c: c))
    return positions, uvs, tris


def cylinder(radius, height, segments):
    positions, uvs, tris = [], [], []
    for s in range(segments + 1):
        theta = 2 * math.pi * s / segments
        for y in (0.0, height):
            positions.append((radius * math.cos(theta), y, radius * math.sin(theta)))
            uvs.append((s / segments * 2, y / height * 3))
    for s in range(segments):
        a = 2 * s
        for t in ((a, a + 2, a + 1), (a + 1, a + 2, a + 3)):
            tris.append(orient(t, positions, lambda c: (c[0], 0, c[2])))
    top = len(positions)
    positions.append((0.0, height, 0.0))
    uvs.append((0.5, 0.5))
    for s in range(segments):
        t = (top, 2 * s + 1, 2 * s + 3)
        tris.append(orient(t, positions, lambda c: (0, 1, 0)))
    return positions, uvs, tris


def write_obj(folder, name, mesh, texture=None, colour=(1, 1, 1)):
    positions, uvs, tris = mesh
    lines = ["# made by tools/make_demo_data.py"]
    if texture:
        lines.append("mtllib %s.mtl" % name)
        lines.append("usemtl %s" % texture)
        with open(os.path.join(folder, name + ".mtl"), "w") as f:
            f.write("newmtl %s\nKd %g %g %g\nmap_Kd %s.png\n" % ((texture,) + tuple(colour) + (texture,)))
    lines += ["v %.4f %.4f %.4f" % p for p in positions]
    lines += ["vt %.4f %.4f" % t for t in uvs]
    lines += ["f %d/%d %d/%d %d/%d" % (a + 1, a + 1, b + 1, b + 1, c + 1, c + 1) for a, b, c in tris]
    with open(os.path.join(folder, name + ".obj"), "w") as f:
        f.write("\n".join(lines) + "\n")


def write_crate_3ds(folder, half):
    """A cube of side 2 x half, each face with its own four corners so that
    every face maps the whole texture."""
    faces_dirs = [((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
                  ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
                  ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0))]
    positions, uvs, tris = [], [], []
    for normal, right, up in faces_dirs:
        base = len(positions)
        for u, v in ((0, 0), (1, 0), (1, 1), (0, 1)):
            positions.append(tuple(half * (normal[k] + (2 * u - 1) * right[k] + (2 * v - 1) * up[k])
                                   for k in range(3)))
            uvs.append((u, v))
        for t in ((base, base + 1, base + 2), (base, base + 2, base + 3)):
            tris.append(orient(t, positions, lambda c, n=normal: n))
    xyz = [c for p in positions for c in p]
    uv = [c for t in uvs for c in t]
    smoothing = m3ds.chunk(0x4150, struct.pack("<%dI" % len(tris), *[1 << (i // 2) for i in range(len(tris))]))
    data = m3ds.file_3ds(
        m3ds.material("wood", m3ds.colour(0xA020, 255, 255, 255), m3ds.texture("crate.png")),
        m3ds.mesh_object("crate", m3ds.local_axis(), m3ds.points(xyz), m3ds.map_coords(uv),
                         m3ds.faces(tris, m3ds.group("wood", list(range(len(tris)))), smoothing)))
    with open(os.path.join(folder, "crate.3ds"), "wb") as f:
        f.write(data)


def torus(major, minor, segments, sides):
    """A ring round the y axis, with its vertex normals."""
    positions, uvs, normals, tris = [], [], [], []
    for i in range(segments + 1):
        a = 2 * math.pi * i / segments
        for j in range(sides + 1):
            b = 2 * math.pi * j / sides
            n = (math.cos(b) * math.cos(a), math.sin(b), math.cos(b) * math.sin(a))
            positions.append(((major + minor * math.cos(b)) * math.cos(a), minor * math.sin(b),
                              (major + minor * math.cos(b)) * math.sin(a)))
            normals.append(n)
            uvs.append((i / segments * 4, j / sides))
    for i in range(segments):
        for j in range(sides):
            q = i * (sides + 1) + j
            o = q + sides + 1
            for t in ((q, o, o + 1), (q, o + 1, q + 1)):
                tris.append(orient(t, positions, lambda c, t=t: normals[t[0]]))
    return positions, uvs, normals, tris


def write_gfx(folder, name, mesh, texture, colour):
    """The engine's own model format (version 2, little-endian): one surface
    with one material, no light-map coordinates."""
    positions, uvs, normals, tris = mesh
    banner = b"IX86 TessarkEngine <****brund****>"

    def face_normal(t):
        a, b, c = (positions[i] for i in t)
        u = [b[k] - a[k] for k in range(3)]
        w = [c[k] - a[k] for k in range(3)]
        n = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
        length = math.sqrt(sum(x * x for x in n)) or 1.0
        return tuple(x / length for x in n)
    out = [struct.pack("<B", len(banner)), banner, struct.pack("<BBi", 2, 0, 1)]
    out.append(struct.pack("<iB", 0, len(name)) + name.encode())
    out.append(struct.pack("<i", len(positions)))
    out += [struct.pack("<3f", *p) for p in positions]
    out += [struct.pack("<3f", *n) for n in normals]
    out.append(struct.pack("<i", len(uvs)))
    out += [struct.pack("<2f", *t) for t in uvs]
    out.append(struct.pack("<iB", 1, len(texture)) + texture.encode())
    out.append(struct.pack("<i", len(tris)))
    out += [struct.pack("<3H", *t) for t in tris]
    out += [struct.pack("<3f", *face_normal(t)) for t in tris]
    out.append(struct.pack("<i", 0))
    for rgba in ((0.2, 0.2, 0.2, 1.0), tuple(colour) + (1.0,), (1.0, 1.0, 1.0, 1.0)):
        out.append(struct.pack("<4f", *rgba))
    with open(os.path.join(folder, name + ".gfx"), "wb") as f:
        f.write(b"".join(out))


# ---- programs ----

PROGRAMS = {
    # Per-vertex diffuse light from light 0: the engine hands every object
    # program the light's position in the object's own space in local[0].
    "warm.vp": """!!ARBvp1.0
ATTRIB pos = vertex.position;
PARAM mvp[4] = { state.matrix.mvp };
PARAM lightPos = program.local[0];
PARAM tint = { 1.0, 0.75, 0.45, 1.0 };
TEMP l, d;
DP4 result.position.x, mvp[0], pos;
DP4 result.position.y, mvp[1], pos;
DP4 result.position.z, mvp[2], pos;
DP4 result.position.w, mvp[3], pos;
SUB l, lightPos, pos;
DP3 l.w, l, l;
RSQ l.w, l.w;
MUL l.xyz, l, l.w;
DP3 d.x, l, vertex.normal;
MAX d.x, d.x, 0.2;
MUL result.color.xyz, tint, d.x;
MOV result.color.w, tint.w;
MOV result.texcoord[0], vertex.texcoord[0];
END
""",
    # Cuts the lighting into three bands over the texture.
    "bands.fp": """!!ARBfp1.0
TEMP t, b;
TEX t, fragment.texcoord[0], texture[0], 2D;
MUL b, fragment.color, 3.0;
FLR b, b;
ADD b, b, 1.0;
MUL b, b, 0.3333;
MUL result.color.xyz, t, b;
MOV result.color.w, 1.0;
END
""",
    # Toon shading with a rim light, from light 0.
    "toon.vert": """varying vec3 normal;
varying vec3 toLight;
varying vec3 toEye;
varying vec2 uv;
void main() {
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    normal = normalize(gl_NormalMatrix * gl_Normal);
    toLight = gl_LightSource[0].position.xyz - eye.xyz;
    toEye = -eye.xyz;
    uv = gl_MultiTexCoord0.xy;
    gl_Position = ftransform();
}
""",
    "toon.frag": """uniform sampler2D image;
varying vec3 normal;
varying vec3 toLight;
varying vec3 toEye;
varying vec2 uv;
void main() {
    vec3 n = normalize(normal);
    float d = max(dot(n, normalize(toLight)), 0.0);
    float band = d > 0.7 ? 1.0 : d > 0.35 ? 0.7 : 0.4;
    float rim = pow(1.0 - max(dot(n, normalize(toEye)), 0.0), 3.0);
    vec3 base = texture2D(image, uv).rgb;
    gl_FragColor = vec4(base * band + vec3(0.4, 0.6, 1.0) * rim, 1.0);
}
""",
}


def write_banner_glb(folder):
    """banner.glb: a striped flag on a pole, two nodes under one, the flag's
    image inside the file."""
    m = gltf.Model()
    square = m.floats([-0.5, -0.5, 0, 0.5, -0.5, 0, 0.5, 0.5, 0, -0.5, 0.5, 0], 3)
    uv = m.floats(gltf.UV, 2)
    corners = m.indices([0, 1, 2, 0, 2, 3])
    stripes = gltf.png(32, 32, lambda x, y: bytes([200, 30, 40, 255] if (y // 8) % 2 else [240, 190, 40, 255]))
    m.add("images", {"bufferView": m.view(stripes), "mimeType": "image/png"})
    m.add("textures", {"source": 0})
    flag = m.add("materials", {"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}, "doubleSided": True})
    pole = m.add("materials", {"pbrMetallicRoughness": {"baseColorFactor": [0.6, 0.6, 0.65, 1], "metallicFactor": 1,
                                                        "roughnessFactor": 0.4}, "doubleSided": True})
    m.doc["meshes"] += [{"name": "flag", "primitives": [{"attributes": {"POSITION": square, "TEXCOORD_0": uv},
                                                         "indices": corners, "material": flag}]},
                        {"name": "pole", "primitives": [{"attributes": {"POSITION": square}, "indices": corners,
                                                         "material": pole}]}]
    m.doc["nodes"] += [{"name": "banner", "children": [1, 2]},
                       {"mesh": 0, "scale": [3, 2, 1]},
                       {"mesh": 1, "translation": [-1.6, -0.5, 0], "scale": [0.15, 4, 1]}]
    with open(os.path.join(folder, "banner.glb"), "wb") as f:
        f.write(m.glb())


def main(folder):
    os.makedirs(folder, exist_ok=True)

    def png(name, size, pixel):
        write_png(os.path.join(folder, name + ".png"), size, size, pixel)
    png("tiles", 256, tiles)
    png("tiles_LITE", 128, tiles_lite)
    png("crate", 128, crate)
    png("crate_NORMAL", 128, crate_normal)
    png("marble", 128, marble)
    png("waves", 128, waves)
    png("metal", 128, metal)
    png("panel", 256, panel)
    png("spark", 64, radial(2.0, False))
    png("glint", 64, radial(3.0, True))
    for face in ("top", "bottom", "left", "right", "back", "front"):
        png("sky_" + face, 128, sky_face(face))

    write_obj(folder, "floor", grid(9, 400.0), "tiles")
    write_obj(folder, "pool", grid(33, 96.0, 2.0), "waves")
    write_obj(folder, "pond", grid(25, 48.0), "metal", (0.6, 0.8, 1.0))
    write_obj(folder, "ball", sphere(12.0, 16, 24), "marble")
    write_obj(folder, "pillar", cylinder(8.0, 60.0, 20), "metal")
    write_obj(folder, "monitor", grid(2, 60.0), "panel")
    write_crate_3ds(folder, 10.0)
    write_gfx(folder, "ring", torus(14.0, 3.5, 32, 12), "metal", (1.0, 0.85, 0.5))
    write_banner_glb(folder)
    for name, text in PROGRAMS.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_demo_data.py <folder>")
    main(sys.argv[1])
