/*
 * The constructor only stores the frame rectangle and the two window flags.
 */
#include "board/TOverRing.h"

TOverRing::TOverRing(int left, int top, int width, int height, bool windowsNoActivate, bool windowsTopMost)
    : m_frame(left, top, width, height), m_noActivate(windowsNoActivate), m_topMost(windowsTopMost)
{
}
