#pragma once
// Game maths: the transcendental functions every game-state computation uses.
//
// The C library's sin, exp, pow, ... differ between the native build and the
// browser build in their last bits, and those bits reach positions, rotations
// and the hash. These are computed with IEEE double +, -, *, / and sqrt and
// integer arithmetic only (exact and identical on every build; no fused
// multiply-add, which the browser lacks), from short polynomials and tables of
// constants, then rounded once to float, about as fast as the C library's.
// Each result is within 1 ulp of the true value for finite arguments (sin, cos
// and tan of the largest floats too), and pow's is the nearest float unless the
// true value lies a hair from halfway between two; special cases follow the C
// library (NaN in, NaN out; pow(0, -1) is +inf). Drawing may keep using std::
// maths; the game must not.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace pd::gm {

float Sin(float x);
float Cos(float x);
float Tan(float x);
float Asin(float x);
float Acos(float x);
float Atan(float x);
float Atan2(float y, float x);
float Exp(float x);
float Exp2(float x);
float Log(float x);
float Log2(float x);
float Pow(float x, float y);

// glm's quaternion helpers that call the C library, on the functions above.
glm::quat AngleAxis(float radians, const glm::vec3& unitAxis);
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
// A left-handed perspective with depth in [-1, 1], as glm::perspectiveLH_NO.
glm::mat4 PerspectiveLH(float fovyRadians, float aspect, float zNear, float zFar);

}  // namespace pd::gm
