#pragma once

#include <QImage>

// A framed picture and whether it keeps its transparency, handed from the picture library's
// framing window to the add-a-picture command. With a mask, Pict is ARGB32_Premultiplied.
class TPicture {
public:
    QImage Pict;
    bool HasAMask = false;
};
