#pragma once

#include <QRect>

// Arrangement of the compound numeric control's caption, field and arrows. Pure arithmetic on
// rectangles, so every placement can be checked without a widget.
struct CombiLayout {
    QRect S; // the caption
    QRect E; // the field
    QRect A; // the arrows
    int Width = 0;
    int Height = 0;

    // Places the three children by dispoLeg (0 caption above, 1 caption left, 2 caption right,
    // 3 caption below) and dispoArrow (0 arrows right of the field, 1 left of it), with margin m.
    // Sizes of the children are never changed; unknown codes leave the positions as they are.
    void Dispose(int dispoLeg, int dispoArrow, int m);

    // Lines the children up vertically on the tallest one and sets Height.
    void AjusteHeight(int m);

    // a + d / 2 computed in reals and converted to an integer like every other conversion.
    static int centre(int a, int d);
};
