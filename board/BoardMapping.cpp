/*
 * Converts points both ways between window pixels and board-picture pixels under one offset and
 * scale.
 */
#include "board/BoardMapping.h"

#include "platform/Conversions.h"

QPoint BoardMapping::toBoard(double x, double y) const
{
    return QPoint(platform::toInt(x0 + scale * x), platform::toInt(y0 + scale * y));
}

QPointF BoardMapping::toWindow(double u, double v) const
{
    return QPointF((u - x0) / scale, (v - y0) / scale);
}
