// Model files of the stencil-effect tests: closed cubes and a wall, written
// as OBJ with faces wound counter-clockwise seen from outside.
#pragma once
#include <fstream>
#include <string>

// A cube of half-edge `h` around the origin: 8 shared corners, 12 triangles.
inline void writeCube(const std::string& path, float h) {
    std::ofstream out(path);
    const float c[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                           {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    for (const auto& v : c) out << "v " << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
    out << "f 5 6 7\nf 5 7 8\nf 2 1 4\nf 2 4 3\nf 6 2 3\nf 6 3 7\n"
           "f 1 5 8\nf 1 8 4\nf 8 7 3\nf 8 3 4\nf 1 2 6\nf 1 6 5\n";
}

// A square of half-edge `h` in the plane z = 0, facing +z.
inline void writeWall(const std::string& path, float h) {
    std::ofstream(path) << "v " << -h << ' ' << -h << " 0\nv " << h << ' ' << -h << " 0\nv " << h << ' ' << h
                        << " 0\nv " << -h << ' ' << h << " 0\nf 1 2 3\nf 1 3 4\n";
}
