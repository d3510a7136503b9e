#include "controls/CombiLayout.h"

#include "platform/Conversions.h"

int CombiLayout::centre(int a, int d)
{
    return platform::toInt(static_cast<double>(a) + static_cast<double>(d) / 2.0);
}

void CombiLayout::Dispose(int dispoLeg, int dispoArrow, int m)
{
    const int ea = E.width() + A.width() + 3;
    const bool wide = S.width() >= ea;

    auto horizontalRule = [&] {
        switch (dispoArrow) {
        case 0:
            if (wide) {
                S.moveLeft(m + 1);
                E.moveLeft(centre(S.left(), S.width() - ea));
                A.moveLeft(E.left() + E.width());
                Width = S.left() + S.width() + 2 * m + 4;
            } else {
                E.moveLeft(m + 1);
                S.moveLeft(centre(m + 1, ea - S.width()));
                A.moveLeft(E.left() + E.width());
                Width = E.left() + ea + 2 * m + 7;
            }
            break;
        case 1:
            if (wide) {
                S.moveLeft(m + 1);
                A.moveLeft(centre(S.left(), S.width() - ea));
                E.moveLeft(A.left() + A.width() + 3);
                Width = S.left() + S.width() + 2 * m + 4;
            } else {
                S.moveLeft(centre(m + 1, ea - S.width()));
                A.moveLeft(m + 4);
                E.moveLeft(A.left() + A.width() + 3);
                Width = A.left() + ea + 2 * m + 4;
            }
            break;
        default:
            break;
        }
    };

    switch (dispoLeg) {
    case 0:
        S.moveTop(m + 1);
        if (E.height() < A.height()) {
            A.moveTop(S.top() + S.height());
            E.moveTop(centre(A.top(), A.height() - E.height()));
            Height = A.top() + A.height() + m + 2;
        } else {
            E.moveTop(S.top() + S.height());
            A.moveTop(centre(E.top(), E.height() - A.height()));
            Height = E.top() + E.height() + m + 2;
        }
        horizontalRule();
        break;
    case 1:
        S.moveLeft(m + 1);
        E.moveLeft(S.left() + S.width());
        A.moveLeft(E.left() + E.width());
        Width = A.left() + A.width() + m + 6;
        AjusteHeight(m);
        break;
    case 2:
        A.moveLeft(m + 4);
        E.moveLeft(A.left() + A.width() + 3);
        S.moveLeft(E.left() + E.width() + 3);
        Width = S.left() + S.width() + m + 2;
        AjusteHeight(m);
        break;
    case 3:
        if (E.height() < A.height()) {
            A.moveTop(m + 1);
            E.moveTop(centre(m + 1, A.height() - E.height()));
            S.moveTop(A.top() + A.height());
        } else {
            E.moveTop(m + 1);
            A.moveTop(centre(E.top(), E.height() - A.height()));
            S.moveTop(E.top() + E.height());
        }
        Height = S.top() + S.height() + m + 2;
        horizontalRule();
        break;
    default:
        break;
    }
}

void CombiLayout::AjusteHeight(int m)
{
    int k = S.height();
    QRect* tallest = &S;
    if (k < E.height()) {
        k = E.height();
        tallest = &E;
    }
    if (k < A.height()) {
        k = A.height();
        tallest = &A;
    }
    // Each child is placed independently, so the order of the assignments does not matter here.
    for (QRect* r : {&S, &E, &A}) {
        if (r == tallest)
            r->moveTop(m + 1);
        else
            r->moveTop(centre(m + 1, k - r->height()));
    }
    Height = k + 2 * m + 2;
}
