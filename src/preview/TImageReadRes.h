#pragma once

// How the colour depth of a decoded picture is chosen. lAutoMatic follows the screen's depth.
enum TImageReadRes { lAutoMatic, lColor4, lColor8, lColor24 };
