#pragma once

#include <string>
#include <vector>

// A photo's companions: the files in its folder that belong to it and travel with it. A companion has the
// photo's base name (compared without regard to case) and a RAW extension (dng cr2 cr3 crw nef nrw arw srf
// sr2 raf orf rw2 pef srw 3fr iiq erf kdc mrw x3f) or a sidecar extension (xmp pp3 dop thm); a sidecar of
// the photo itself or of one of those RAW files, named "<name>.<ext>.xmp", is one too. Dot-files and
// anything but regular files are not.

// True when name is a companion of the photo named photoName.
bool IsCompanionName(const std::string &photoName, const std::string &name);

// The full paths of the photo's companions, sorted by name; empty when the folder cannot be read.
std::vector<std::string> FindCompanions(const std::string &photoPath);

// The name a member of the group takes when the photo photoName is renamed to newPhotoName: the photo takes
// newPhotoName as it is; a companion takes the new base name (newPhotoName without its last extension)
// with the rest of its own name after the old base name.
std::string RenamedMember(const std::string &photoName, const std::string &newPhotoName,
                          const std::string &memberName);
