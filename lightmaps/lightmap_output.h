// Storing a baker's work when it is destroyed: every material it exchanged
// gets its base texture back with the light map as its light texture and
// shrunk light-map coordinates; in save mode each light-map image is
// written as "<name>.png" and each lit model as "<model>.gfx" in the data
// folder. Files are written under temporary names and moved into place
// when complete, so a failed write leaves any earlier file as it was.
#pragma once

struct Engine;
struct cRadio;

void storeLightMaps(Engine& e, cRadio& r);
// Writes light map `number` of the baker as a PNG file; false when it
// cannot be written (nothing is left behind then).
bool writeLightMapImage(const Engine& e, const cRadio& r, int number);
