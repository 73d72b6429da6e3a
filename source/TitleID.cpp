#include "TitleID.h"

namespace game {

TitleID TitleID::g_theTitleId;

}  // namespace game
