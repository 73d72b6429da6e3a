#include "ZNDX/Core/PUtility.h"

namespace ZNDX {

PUtility* PUtility::s_utilities = nullptr;

PUtility::PUtility(int priority) : m_priority(priority) {
    PUtility** link = &s_utilities;
    // Before the first of equal or greater priority: among equals the
    // later registration comes first.
    while (*link && (*link)->m_priority < priority) link = &(*link)->m_next;
    m_next = *link;
    *link = this;
}

PUtility::~PUtility() {
    for (PUtility** link = &s_utilities; *link; link = &(*link)->m_next)
        if (*link == this) {
            *link = m_next;
            break;
        }
}

}  // namespace ZNDX
