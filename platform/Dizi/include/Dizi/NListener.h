#pragma once
#include "Dizi/NBroadcaster.h"
