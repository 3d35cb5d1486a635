// Test-side OBJ writer: objects with positions, texture pairs and polygons
// written in any of the numberings the reader accepts, and the triangle
// corners the file means, for comparison with what the reader built.
#pragma once
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "models/object.h"

namespace objfile {

// A polygon corner: file-wide position and texture pair, from 1; texture 0 writes none.
struct Corner {
    int position, texture;
};

struct Object {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 2>> pairs;
    std::vector<std::vector<Corner>> faces;
    std::string material;  // written as "usemtl" before the faces when not empty
};

enum class Numbering { fileWide, perObject, relative };

inline std::string number(float f) { return std::to_string(f); }

// Appends the words, each after a space: one append at a time, which keeps
// GCC 12's -Wrestrict quiet where chained string sums would not.
inline void appendWords(std::string& text, std::initializer_list<std::string> words) {
    for (const std::string& w : words) {
        text += ' ';
        text += w;
    }
}

// The file text. Per-object numbering counts from each object's first entry,
// relative numbering back from the last entry read.
inline std::string write(const std::vector<Object>& objects, Numbering numbering,
                         const std::string& head = "") {
    std::string text = head;
    int positionsBefore = 0, pairsBefore = 0;
    for (const Object& o : objects) {
        for (const auto& p : o.positions) {
            text += 'v';
            appendWords(text, {number(p[0]), number(p[1]), number(p[2])});
            text += '\n';
        }
        for (const auto& t : o.pairs) {
            text += "vt";
            appendWords(text, {number(t[0]), number(t[1])});
            text += '\n';
        }
        int positions = positionsBefore + static_cast<int>(o.positions.size());
        int pairs = pairsBefore + static_cast<int>(o.pairs.size());
        auto index = [&](int i, int before, int total) {
            if (numbering == Numbering::perObject) return i - before;
            if (numbering == Numbering::relative) return i - total - 1;
            return i;
        };
        if (!o.material.empty()) {
            text += "usemtl";
            appendWords(text, {o.material});
            text += '\n';
        }
        for (const auto& face : o.faces) {
            text += "f";
            for (const Corner& c : face) {
                appendWords(text, {std::to_string(index(c.position, positionsBefore, positions))});
                if (c.texture) {
                    text += '/';
                    text += std::to_string(index(c.texture, pairsBefore, pairs));
                }
            }
            text += "\n";
        }
        positionsBefore = positions;
        pairsBefore = pairs;
    }
    return text;
}

// x, y, z, u, v of every triangle corner the file means, object by object,
// polygons fanned; a corner without texture index takes its object's pair
// of the same rank, or zeros.
inline std::vector<std::vector<float>> meant(const std::vector<Object>& objects) {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 2>> pairs;
    std::vector<std::vector<float>> out;
    for (const Object& o : objects) {
        size_t positionsBefore = positions.size(), pairsBefore = pairs.size();
        positions.insert(positions.end(), o.positions.begin(), o.positions.end());
        pairs.insert(pairs.end(), o.pairs.begin(), o.pairs.end());
        std::vector<float> corners;
        auto add = [&](const Corner& c) {
            const auto& p = positions[static_cast<size_t>(c.position - 1)];
            std::array<float, 2> t{0, 0};
            size_t rank = static_cast<size_t>(c.position - 1) - positionsBefore;
            if (c.texture)
                t = pairs[static_cast<size_t>(c.texture - 1)];
            else if (c.position - 1 >= static_cast<int>(positionsBefore) && rank < o.pairs.size())
                t = pairs[pairsBefore + rank];
            corners.insert(corners.end(), {p[0], p[1], p[2], t[0], t[1]});
        };
        for (const auto& face : o.faces)
            for (size_t k = 2; k < face.size(); ++k)
                for (const Corner& c : {face[0], face[k - 1], face[k]}) add(c);
        out.push_back(corners);
    }
    return out;
}

// x, y, z, u, v of every triangle corner of each surface, materials in order.
inline std::vector<std::vector<float>> drawn(const cObject& object) {
    std::vector<std::vector<float>> out;
    for (int s = 0; s < object.surfaceCount; ++s) {
        const Surface& surface = object.surfaces[s];
        std::vector<float> corners;
        for (int m = 0; m < surface.materialCount; ++m) {
            const Material& material = surface.materials[m];
            for (int i = 0; i < 3 * material.faceCount; ++i) {
                const float* p = surface.vertices + 3 * material.indices[i];
                const float* t = surface.texCoords + 2 * material.indices[i];
                corners.insert(corners.end(), {p[0], p[1], p[2], t[0], t[1]});
            }
        }
        out.push_back(corners);
    }
    return out;
}

}  // namespace objfile
