#pragma once
#include <functional>

// A callable taking and returning nothing.
using NFunctor = std::function<void()>;
