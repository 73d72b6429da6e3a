#pragma once
// Every collision shape, for code that creates or dispatches on several.

#include "physics/internal/Physics_Box.h"
#include "physics/internal/Physics_Capsule.h"
#include "physics/internal/Physics_Cone.h"
#include "physics/internal/Physics_ConvexHull.h"
#include "physics/internal/Physics_Cylinder.h"
#include "physics/internal/Physics_Heightfield.h"
#include "physics/internal/Physics_Sphere.h"
#include "physics/internal/Physics_TriDummy.h"
