/*
 * Maps a LargeViewPlacement to and from six keys of the "Large View" section, each read with a
 * default of 0 or false.
 */
#include "settings/LargeViewSettings.h"

#include "settings/IniFile.h"

LargeViewPlacement ReadLargeViewPlacement(const TIniFile &ini)
{
    namespace S = LargeViewSchema;
    LargeViewPlacement placement;
    placement.left = ini.ReadInteger(S::Section, S::Left, 0);
    placement.top = ini.ReadInteger(S::Section, S::Top, 0);
    placement.width = ini.ReadInteger(S::Section, S::Width, 0);
    placement.height = ini.ReadInteger(S::Section, S::Height, 0);
    placement.fullScreen = ini.ReadBool(S::Section, S::FullScreen, false);
    placement.open = ini.ReadBool(S::Section, S::Open, false);
    // A stored width or height of zero or less counts as no geometry, and both are then cleared
    // together.
    if (!placement.HasGeometry())
        placement.width = placement.height = 0;
    return placement;
}

void WriteLargeViewPlacement(TIniFile &ini, const LargeViewPlacement &placement)
{
    namespace S = LargeViewSchema;
    // Each write goes to the file on its own unless the caller opened a batch; in a new section
    // the keys appear in this order.
    ini.WriteInteger(S::Section, S::Left, placement.left);
    ini.WriteInteger(S::Section, S::Top, placement.top);
    ini.WriteInteger(S::Section, S::Width, placement.width);
    ini.WriteInteger(S::Section, S::Height, placement.height);
    ini.WriteBool(S::Section, S::FullScreen, placement.fullScreen);
    ini.WriteBool(S::Section, S::Open, placement.open);
}
