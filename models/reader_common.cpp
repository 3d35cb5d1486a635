// Shared pieces of the model readers; see reader_common.h.
#include "models/reader_common.h"

#include <climits>
#include <cstring>
#include <new>

#include "models/mesh.h"
#include "models/object.h"

// Gives model readers storage that fails by return value instead of by exception, a list that owns
// the surfaces being built, and their transfer to an object. Until handOver empties the list, its
// destructor frees whatever was built, so a reader can return at any failure. computeNormals works
// on the list's own surfaces and so must come before handOver.
bool allocateSurface(Surface& s, int32_t vertexCount, int32_t texCoordCount) {
    size_t vertices = static_cast<size_t>(vertexCount);
    size_t pairs = static_cast<size_t>(texCoordCount > vertexCount ? texCoordCount : vertexCount);
    s.vertexCount = vertexCount;
    s.texCoordCount = static_cast<int32_t>(pairs);
    s.vertices = new (std::nothrow) float[3 * vertices];
    s.normals = new (std::nothrow) float[3 * vertices];
    s.texCoords = new (std::nothrow) float[2 * pairs];
    if (!s.vertices || !s.normals || !s.texCoords) return false;
    size_t given = static_cast<size_t>(texCoordCount);
    std::memset(s.texCoords + 2 * given, 0, 2 * (pairs - given) * sizeof(float));
    return true;
}

SurfaceList::~SurfaceList() {
    // releaseMesh frees the arrays of the first surfaceCount surfaces and the array itself.
    cObject holder;
    holder.surfaces = items_;
    holder.surfaceCount = count_;
    releaseMesh(holder);
}

bool SurfaceList::reserve(int32_t wanted) {
    if (wanted <= capacity_) return true;
    Surface* grown = new (std::nothrow) Surface[static_cast<size_t>(wanted)];
    if (!grown) return false;
    for (int32_t i = 0; i < count_; ++i) grown[i] = items_[i];
    delete[] items_;
    items_ = grown;
    capacity_ = wanted;
    return true;
}

Surface* SurfaceList::add() {
    // Growing moves the surfaces, so a pointer from an earlier add is stale afterwards: without a
    // reserve, the 17th add moves 16 entries into room for 32.
    if (count_ == capacity_) {
        if (capacity_ > INT32_MAX / 2) return nullptr;
        if (!reserve(capacity_ ? 2 * capacity_ : 16)) return nullptr;
    }
    return &items_[count_++];
}

bool SurfaceList::computeNormals(const Engine& e, const cObject& target) {
    // A view of the surfaces with the target's winding; it owns nothing.
    cObject view;
    view.frontFace = target.frontFace;
    view.surfaces = items_;
    view.surfaceCount = count_;
    return ::computeNormals(e, view);
}

void SurfaceList::handOver(cObject& object) {
    // Frees the old mesh while the object still points to it.
    releaseMesh(object);
    object.surfaces = items_;
    object.surfaceCount = count_;
    // Without this the destructor would free arrays the object now owns.
    items_ = nullptr;
    count_ = capacity_ = 0;
}
