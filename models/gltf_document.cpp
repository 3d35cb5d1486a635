// The glTF document parser; see gltf_document.h. The one file that compiles
// tinygltf's implementation. The library reports failures as text; they are
// turned into the fixed reasons the readers give. Its JSON layer and its
// containers throw (std::bad_alloc, std::out_of_range on some empty arrays):
// everything is caught here.
#define TINYGLTF_IMPLEMENTATION
#include "models/gltf_document.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "core/data_files.h"
#include "core/engine.h"
#include "models/reader_common.h"

namespace {

constexpr size_t largestExternalFile = size_t{1} << 30;

// What the file callbacks share: the folder names are resolved in, and the
// reason for a name they refused.
struct FileContext {
    const char* folder = nullptr;
    const char* refusal = nullptr;
};

// tinygltf tries each name as given and again under "./".
const char* relativeName(const std::string& name) {
    const char* n = name.c_str();
    return std::strncmp(n, "./", 2) == 0 ? n + 2 : n;
}

// Resolves a name inside the folder into `path`; a name that leaves the
// folder is refused and remembered.
bool resolve(FileContext& context, const std::string& name, char* path, size_t capacity) {
    const char* relative = relativeName(name);
    if (uriLeavesFolder(relative)) {
        context.refusal = refusedLeavesFolder;
        return false;
    }
    return findDataFile(context.folder, relative, path, capacity);
}

bool fileExists(const std::string& name, void* user) {
    char path[pathCapacity];
    return resolve(*static_cast<FileContext*>(user), name, path, sizeof path);
}

std::string expandFilePath(const std::string& name, void*) { return name; }

bool readFile(std::vector<unsigned char>* out, std::string* err, const std::string& name, void* user) {
    char path[pathCapacity];
    unsigned char* data = nullptr;
    size_t size = 0;
    if (!resolve(*static_cast<FileContext*>(user), name, path, sizeof path) ||
        readWholeFile(path, largestExternalFile, &data, &size) != FileReadError::none) {
        if (err) *err = "unreadable";
        return false;
    }
    struct Owned {
        unsigned char* bytes;
        ~Owned() { delete[] bytes; }
    } owned{data};
    out->assign(data, data + size);
    return true;
}

bool writeNothing(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
    return false;
}

// Keeps an embedded image's encoded bytes; an image in a buffer view is read
// by the caller from its checked view, so its bytes are not touched here.
bool keepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                    const unsigned char* bytes, int size, void*) {
    if (image->bufferView < 0 && size > 0) image->image.assign(bytes, bytes + size);
    return true;
}

uint32_t little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The GLB header and chunk headers, checked before the library sees them:
// it lets the binary chunk's data run 8 bytes past the declared length.
const char* checkGlb(const uint8_t* bytes, size_t size) {
    if (size < 20) return "GLB header truncated";
    uint64_t length = little32(bytes + 8);
    if (little32(bytes + 4) != 2) return "GLB version is not 2";
    if (length > size) return "GLB length past the end of the file";
    uint64_t jsonEnd = 20 + uint64_t(little32(bytes + 12));
    if (jsonEnd > length || little32(bytes + 16) != 0x4E4F534A) return "GLB JSON chunk malformed";
    if (jsonEnd == length) return nullptr;
    if (jsonEnd + 8 > length || jsonEnd + 8 + uint64_t(little32(bytes + jsonEnd)) > length)
        return "GLB chunk past the end of the file";
    return nullptr;
}

// The library's failure text as one of the fixed reasons.
const char* reasonFor(const std::string& err) {
    if (err == std::bad_alloc().what()) return refusedOutOfMemory;
    for (const char* syntax : {"[json.exception", "Failed to parse JSON object", "JSON string too short",
                               "Root element is not a JSON object"})
        if (err.find(syntax) != std::string::npos) return refusedMalformedJson;
    if (err.find("File not found") != std::string::npos || err.find("File read error") != std::string::npos)
        return "buffer file missing";
    if (err.find("File size mismatch") != std::string::npos) return "buffer file size is not its byteLength";
    if (err.find("Failed to decode 'uri' for image") != std::string::npos) return "image data URI malformed";
    if (err.find("Failed to decode 'uri'") != std::string::npos) return "buffer data URI malformed or short";
    if (err.find("byteLength") != std::string::npos) return "buffer longer than the GLB binary chunk";
    return "not a valid glTF 2.0 document";
}

}  // namespace

bool uriLeavesFolder(const char* uri) {
    if (uri[0] == '/' || uri[0] == '\\' || (uri[0] && uri[1] == ':')) return true;
    for (const char* p = uri; *p;) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\') ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return true;
        p = *end ? end + 1 : end;
    }
    return false;
}

bool decodeUri(const char* uri, char* out, size_t capacity) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    size_t n = 0;
    for (const char* p = uri; *p; ++p) {
        char c = *p;
        if (c == '%') {
            int high = hex(p[1]), low = high < 0 ? -1 : hex(p[2]);
            if (low < 0) return false;
            c = static_cast<char>(high * 16 + low);
            p += 2;
        }
        if (c == '\0' || n + 1 >= capacity) return false;
        out[n++] = c;
    }
    if (capacity == 0) return false;
    out[n] = '\0';
    return true;
}

bool parseGltfDocument(const uint8_t* bytes, size_t size, const char* folder, tinygltf::Model* model,
                       const char** reason) {
    bool binary = size >= 4 && std::memcmp(bytes, "glTF", 4) == 0;
    if (binary) {
        if (const char* bad = checkGlb(bytes, size)) {
            *reason = bad;
            return false;
        }
    }
    if (size > UINT32_MAX) {
        *reason = "file larger than 4 GiB";
        return false;
    }
    FileContext context{folder, nullptr};
    try {
        tinygltf::TinyGLTF loader;
        loader.SetFsCallbacks({fileExists, expandFilePath, readFile, writeNothing, &context});
        loader.SetImageLoader(keepImageBytes, nullptr);
        std::string err, warn;
        bool parsed =
            binary ? loader.LoadBinaryFromMemory(model, &err, &warn, bytes, static_cast<unsigned>(size), "")
                   : loader.LoadASCIIFromString(model, &err, &warn, reinterpret_cast<const char*>(bytes),
                                                static_cast<unsigned>(size), "");
        if (!parsed) *reason = context.refusal ? context.refusal : reasonFor(err);
        return parsed;
    } catch (const std::bad_alloc&) {
        *reason = refusedOutOfMemory;
    } catch (const std::exception&) {
        *reason = "not a valid glTF 2.0 document";
    }
    return false;
}
