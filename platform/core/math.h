#pragma once
// The engine's math types, with the names game code uses.
//
// Axes: +X right, +Y up, +Z forward (left-handed, as the level data assumes).
// A positive angle about an axis turns clockwise when looking along the axis,
// so +90 degrees about +Y turns forward into right. Lengths are metres,
// angles degrees (radians only where a name says so), time seconds.
//
// Rotations are unit quaternions. Euler angles apply Z first, then X, then Y,
// and read back normalised into [0, 360).
//
// == on vectors, quaternions and colours compares exactly; use
// Mathf::Approximately or Quaternion::Angle for computed values.

#include <cmath>
#include <limits>
#include <type_traits>

#include <glm/fwd.hpp>

namespace pd {

namespace detail {
template <class A, class B, class C = A>
concept MixedFloatArgs = std::is_arithmetic_v<A> && std::is_arithmetic_v<B> && std::is_arithmetic_v<C> &&
                         (std::is_floating_point_v<A> || std::is_floating_point_v<B> || std::is_floating_point_v<C>);
}  // namespace detail

struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
    // The smallest positive float (a denormal), not the float rounding step.
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

    static float Abs(float v) { return std::fabs(v); }

    // Mixed calls such as Clamp(speed, 0, 10) pick the float versions instead
    // of failing as ambiguous between the int and float overloads.
    static constexpr float Min(float a, float b) { return a < b ? a : b; }
    static constexpr int Min(int a, int b) { return a < b ? a : b; }
    template <class A, class B>
        requires detail::MixedFloatArgs<A, B>
    static constexpr float Min(A a, B b) {
        return Min(static_cast<float>(a), static_cast<float>(b));
    }
    static constexpr float Max(float a, float b) { return a > b ? a : b; }
    static constexpr int Max(int a, int b) { return a > b ? a : b; }
    template <class A, class B>
        requires detail::MixedFloatArgs<A, B>
    static constexpr float Max(A a, B b) {
        return Max(static_cast<float>(a), static_cast<float>(b));
    }
    // min is checked first, so a reversed range yields min rather than
    // misbehaving like std::clamp would.
    static constexpr float Clamp(float value, float min, float max) {
        return value < min ? min : (value > max ? max : value);
    }
    static constexpr int Clamp(int value, int min, int max) {
        return value < min ? min : (value > max ? max : value);
    }
    template <class V, class L, class H>
        requires detail::MixedFloatArgs<V, L, H>
    static constexpr float Clamp(V value, L min, H max) {
        return Clamp(static_cast<float>(value), static_cast<float>(min), static_cast<float>(max));
    }
    static constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

    // Exact at both ends and monotonic (std::lerp), so Lerp(a, b, 1) == b.
    static float Lerp(float a, float b, float t) { return std::lerp(a, b, Clamp01(t)); }
    static float LerpUnclamped(float a, float b, float t) { return std::lerp(a, b, t); }
    // 0 when a == b rather than dividing by zero.
    static float InverseLerp(float a, float b, float value);
    static float MoveTowards(float current, float target, float maxDelta);
    static float MoveTowardsAngle(float current, float target, float maxDelta);
    // Shortest signed turn from current to target, in (-180, 180].
    static float DeltaAngle(float current, float target);
    // Takes the short way round; the result is not wrapped (350 -> 10 ends at 370).
    static float LerpAngle(float a, float b, float t);
    // t wrapped into [0, length); 0 when length is not positive.
    static float Repeat(float t, float length);
    static float PingPong(float t, float length);
    // Hermite ease between from and to; t clamped.
    static float SmoothStep(float from, float to, float t);
    static bool Approximately(float a, float b);
    // Critically damped spring towards target. velocity is the caller's state
    // between calls; the result never passes the target.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                            float maxSpeed = Infinity);

    // 1 for zero and positive values, -1 otherwise.
    static constexpr float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
    static float Sqrt(float v) { return std::sqrt(v); }
    static float Sin(float radians) { return std::sin(radians); }
    static float Cos(float radians) { return std::cos(radians); }
    static float Tan(float radians) { return std::tan(radians); }
    static float Atan(float v) { return std::atan(v); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    // Inputs are clamped to [-1, 1]: a dot product of unit vectors a rounding
    // step past 1 must not become NaN.
    static float Acos(float v) { return std::acos(Clamp(v, -1.0f, 1.0f)); }
    static float Asin(float v) { return std::asin(Clamp(v, -1.0f, 1.0f)); }
    static float Pow(float base, float exponent) { return std::pow(base, exponent); }
    static float Exp(float v) { return std::exp(v); }
    static float Log(float v) { return std::log(v); }
    static float Log(float v, float base) { return std::log(v) / std::log(base); }
    static float Log10(float v) { return std::log10(v); }
    static float Floor(float v) { return std::floor(v); }
    static float Ceil(float v) { return std::ceil(v); }
    // Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4), whatever the FPU
    // rounding mode is.
    static float Round(float v);
    // NaN gives 0; values beyond the int range saturate.
    static int FloorToInt(float v);
    static int CeilToInt(float v);
    static int RoundToInt(float v);
};

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }
    static constexpr Vector2 up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
    static constexpr Vector2 right() { return {1.0f, 0.0f}; }

    // An index outside 0..1 clamps to the nearest component.
    constexpr float operator[](int i) const { return i <= 0 ? x : y; }
    constexpr float& operator[](int i) { return i <= 0 ? x : y; }

    float magnitude() const;
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const { return Normalize(*this); }

    constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr Vector2& operator/=(float s) { x /= s; y /= s; return *this; }

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return a += b; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return a -= b; }
    friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return a *= s; }
    friend constexpr Vector2 operator*(float s, Vector2 a) { return a *= s; }
    friend constexpr Vector2 operator/(Vector2 a, float s) { return a /= s; }
    friend constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
        return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t)};
    }
    // Steps at most maxDistanceDelta and lands exactly on target.
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);
    // Vectors shorter than 1e-5 have no usable direction and give zero.
    static Vector2 Normalize(Vector2 v);
    // Unsigned, in [0, 180]; 0 if either vector is zero.
    static float Angle(Vector2 from, Vector2 to);
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vector2 Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime,
                              float deltaTime, float maxSpeed = Mathf::Infinity);
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Both directions convert implicitly, as engine users expect. Mixing the
    // two in one operator is ambiguous and does not compile, which is wanted.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y) {}
    constexpr operator Vector2() const { return {x, y}; }

    static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }

    // An index outside 0..2 clamps to the nearest component.
    constexpr float operator[](int i) const { return i <= 0 ? x : (i == 1 ? y : z); }
    constexpr float& operator[](int i) { return i <= 0 ? x : (i == 1 ? y : z); }

    float magnitude() const;
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 normalized() const { return Normalize(*this); }

    constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return a += b; }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return a -= b; }
    friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return a *= s; }
    friend constexpr Vector3 operator*(float s, Vector3 a) { return a *= s; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return a /= s; }
    friend constexpr bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

    // Cross(right, up) == forward, Cross(up, forward) == right.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t), std::lerp(a.z, b.z, t)};
    }
    // Treats a and b as directions: the direction turns at an even rate and
    // the length is interpolated linearly.
    static Vector3 Slerp(Vector3 a, Vector3 b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t);
    // Steps at most maxDistanceDelta and lands exactly on target.
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    // Turns current towards target by at most maxRadiansDelta and changes its
    // length by at most maxMagnitudeDelta. A negative angle turns away, but
    // never past pointing directly away.
    static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta);
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    // Vectors shorter than 1e-5 have no usable direction and give zero.
    static Vector3 Normalize(Vector3 v);
    // Unsigned, in [0, 180]; 0 if either vector is zero.
    static float Angle(Vector3 from, Vector3 to);
    // Angle signed by which way round axis the turn from -> to goes, in [-180, 180].
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
    // Zero when onNormal is shorter than 1e-5.
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }
    static constexpr Vector3 Reflect(Vector3 inDirection, Vector3 inNormal) {
        return inDirection - 2.0f * Dot(inNormal, inDirection) * inNormal;
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                              float deltaTime, float maxSpeed = Mathf::Infinity);
};

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {}; }

    // a * b applies b first, then a. Both products are written out here so
    // that the hot paths (world poses, physics) inline them; each is formed
    // term for term as glm forms it, so the results stay the same to the bit.
    friend constexpr Quaternion operator*(Quaternion a, Quaternion b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    friend constexpr Vector3 operator*(Quaternion q, Vector3 v) {
        const Vector3 uv{q.y * v.z - v.y * q.z, q.z * v.x - v.z * q.x, q.x * v.y - v.x * q.y};
        const Vector3 uuv{q.y * uv.z - uv.y * q.z, q.z * uv.x - uv.z * q.x, q.x * uv.y - uv.x * q.y};
        return {v.x + (uv.x * q.w + uuv.x) * 2.0f, v.y + (uv.y * q.w + uuv.y) * 2.0f,
                v.z + (uv.z * q.w + uuv.z) * 2.0f};
    }
    friend constexpr bool operator==(Quaternion a, Quaternion b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }

    // Degrees, each in [0, 360). At pitch +-90 the roll (z) reads back as 0.
    Vector3 eulerAngles() const;
    // Identity for a zero (or non-finite) quaternion, which is no rotation.
    Quaternion normalized() const;
    // Angle in degrees [0, 360) and unit axis; identity gives 0 about +X.
    void ToAngleAxis(float& angleDegrees, Vector3& axis) const;

    // Z first, then X, then Y: Euler(x, y, z) == qY * qX * qZ.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // Identity for a zero axis.
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Rotation whose +Z is forward and whose +Y is as close to up as possible.
    // Identity for a zero forward; when forward is parallel to up, the
    // smallest turn that takes +Z onto forward.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    static Quaternion Inverse(Quaternion q);
    static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Degrees of turn between the two rotations, in [0, 180].
    static float Angle(Quaternion a, Quaternion b);
    // Both take the short way round and return unit quaternions.
    static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
    // Turns by at most maxDegreesDelta and lands exactly on to.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
};

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Color black() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Color red() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Color green() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Color blue() { return {0.0f, 0.0f, 1.0f}; }
    // The warm yellow artists know from other engines, not pure (1, 1, 0).
    static constexpr Color yellow() { return {1.0f, 235.0f / 255.0f, 4.0f / 255.0f}; }
    static constexpr Color cyan() { return {0.0f, 1.0f, 1.0f}; }
    static constexpr Color magenta() { return {1.0f, 0.0f, 1.0f}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f}; }
    static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    friend constexpr Color operator+(Color p, Color q) { return {p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a}; }
    friend constexpr Color operator-(Color p, Color q) { return {p.r - q.r, p.g - q.g, p.b - q.b, p.a - q.a}; }
    friend constexpr Color operator*(Color p, Color q) { return {p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a}; }
    friend constexpr Color operator*(Color p, float s) { return {p.r * s, p.g * s, p.b * s, p.a * s}; }
    friend constexpr Color operator*(float s, Color p) { return p * s; }
    friend constexpr Color operator/(Color p, float s) { return {p.r / s, p.g / s, p.b / s, p.a / s}; }
    friend constexpr bool operator==(Color p, Color q) {
        return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
    }

    static Color Lerp(Color p, Color q, float t) { return LerpUnclamped(p, q, Mathf::Clamp01(t)); }
    static Color LerpUnclamped(Color p, Color q, float t) {
        return {std::lerp(p.r, q.r, t), std::lerp(p.g, q.g, t), std::lerp(p.b, q.b, t), std::lerp(p.a, q.a, t)};
    }
};

// For the renderer and anything else that talks to GLM directly. Include
// <glm/glm.hpp> and <glm/gtc/quaternion.hpp> where these are called.
glm::vec2 toGlm(Vector2 v);
glm::vec3 toGlm(Vector3 v);
glm::quat toGlm(Quaternion q);
glm::vec4 toGlm(Color c);
Vector2 fromGlm(const glm::vec2& v);
Vector3 fromGlm(const glm::vec3& v);
Quaternion fromGlm(const glm::quat& q);
Color fromGlm(const glm::vec4& c);

}  // namespace pd
