#include "platform/core/math.h"

#include <algorithm>
#include <climits>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace pd {
namespace {

// Shorter than this a vector has no trustworthy direction.
constexpr float kMinLength = 1e-5f;
constexpr double kPi = 3.14159265358979323846;

glm::dvec3 toDouble(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 toFloat(const glm::dvec3& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
// The GLM constructor takes w first, while Quaternion lists it last, so the order here must not
// follow the struct.
glm::dquat toDouble(Quaternion q) { return glm::dquat(q.w, q.x, q.y, q.z); }
Quaternion toFloat(const glm::dquat& q) {
    return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w)};
}

// Unit quaternion in double precision; identity for zero or non-finite input.
glm::dquat unitDouble(Quaternion q) {
    const glm::dquat d = toDouble(q);
    const double n = glm::length(d);
    // The negated test also catches NaN, which would pass a plain n <= 0.0 check.
    if (!(n > 0.0) || !std::isfinite(n)) return glm::dquat(1.0, 0.0, 0.0, 0.0);
    return d / n;
}

// Radians to degrees in [0, 360). The float rounding of a value a hair
// below 360 is 360 itself, so that case wraps to 0; -0 also becomes 0.
float wrappedDegrees(double radians) {
    // fmod keeps the sign of its input, so -90 degrees stays -90 here and becomes 270 on the next
    // line.
    double d = std::fmod(radians * (180.0 / kPi), 360.0);
    if (d < 0.0) d += 360.0;
    const float f = static_cast<float>(d);
    if (f >= 360.0f || f == 0.0f) return 0.0f;
    return f;
}

// Any unit vector at right angles to the unit vector v.
glm::dvec3 perpendicular(const glm::dvec3& v) {
    // The helper axis must not be nearly parallel to v, or the cross product would shrink towards
    // zero. With |v.x| below 0.9 the cross with X is at least about 0.43 long; otherwise v is far
    // enough from Y.
    const glm::dvec3 other = std::fabs(v.x) < 0.9 ? glm::dvec3(1.0, 0.0, 0.0) : glm::dvec3(0.0, 1.0, 0.0);
    return glm::normalize(glm::cross(v, other));
}

// Result in radians, 0 to pi. The inputs need not be unit length, since both atan2 arguments scale
// alike, and a zero vector gives atan2(0, 0) = 0.
double angleBetween(const glm::dvec3& a, const glm::dvec3& b) {
    // atan2 keeps full precision near 0 and 180 degrees, where acos of the
    // dot product does not.
    return std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b));
}

// Squaring in double keeps large and tiny floats usable: 1e30 squared would overflow a float.
double vector2Length(Vector2 v) { return std::sqrt(double(v.x) * v.x + double(v.y) * v.y); }

template <class V>
V moveTowards(V current, V target, float maxDistanceDelta) {
    const V delta = target - current;
    const float distance = delta.magnitude();
    // The zero-distance test comes first so the division below never sees 0. A negative step skips
    // the arrival test and moves away from target: with distance 10, a step of 3 adds 0.3 of delta
    // and -3 subtracts it.
    if (distance == 0.0f || (maxDistanceDelta >= 0.0f && distance <= maxDistanceDelta)) return target;
    return current + delta * (maxDistanceDelta / distance);
}

template <class V>
V clampMagnitude(V v, float maxLength) {
    // A negative limit counts as 0 and so yields a zero vector. Past the next test m exceeds a
    // limit of at least 0, so dividing by it is defined.
    const float limit = Mathf::Max(maxLength, 0.0f);
    const float m = v.magnitude();
    if (m <= limit) return v;
    return v * (limit / m);
}

template <class V>
V normalize(V v) {
    const float m = v.magnitude();
    // Written as a negated >= so that a NaN length also gives zero.
    if (!(m >= kMinLength)) return V::zero();
    return v / m;
}

// The spring constants shared by the float and vector versions.
struct Spring {
    float omega;
    float decay;
    float smoothTime;
};

Spring spring(float smoothTime, float deltaTime) {
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    return {omega, 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x), smoothTime};
}

template <class V>
V smoothDamp(V current, V target, V& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    const Spring s = spring(smoothTime, deltaTime);
    const V originalTarget = target;
    V change = current - target;
    const float maxChange = maxSpeed * s.smoothTime;
    // Limits how far the spring appears stretched, which bounds the speed. With an infinite
    // maxSpeed the comparison is false and change stays whole.
    if (change.sqrMagnitude() > maxChange * maxChange) change = change * (maxChange / change.magnitude());
    target = current - change;
    const V temp = (velocity + s.omega * change) * deltaTime;
    // Must follow temp, which needs the old velocity. From 0 to 10 at rest, with smoothTime 1 and
    // deltaTime 0.5: change = -10, temp = -10, velocity becomes 7.37 and result 2.63.
    velocity = (velocity - s.omega * temp) * s.decay;
    V result = target + (change + temp) * s.decay;
    // Snap rather than overshoot: a result past the target stops on it at rest.
    if (V::Dot(originalTarget - current, result - originalTarget) > 0.0f) {
        result = originalTarget;
        velocity = V::zero();
    }
    return result;
}

}  // namespace

// ---- Mathf ----

float Mathf::InverseLerp(float a, float b, float value) {
    // a may be larger than b: for a = 10, b = 0, value = 2.5 the result is -7.5 / -10 = 0.75.
    if (a == b) return 0.0f;
    return Clamp01((value - a) / (b - a));
}

float Mathf::MoveTowards(float current, float target, float maxDelta) {
    // A negative maxDelta never passes this test, so the value then moves away from target.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    // Aims at the unwrapped equivalent of target, so the result may leave [0, 360): 350 towards 10
    // by 5 gives 355, and by 15 gives 365. Only the early return above hands back target as given.
    return MoveTowards(current, current + delta, maxDelta);
}

float Mathf::DeltaAngle(float current, float target) {
    // From 10 to 350 this gives 340, which becomes -20 below; from 350 to 10, -340 wraps to 20.
    // Exactly 180 stays positive.
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float Mathf::LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float Mathf::Repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    float r = std::fmod(t, length);
    if (r < 0.0f) r += length;
    // Adding length to a tiny negative remainder can round up to length itself, which lies outside
    // the half-open range.
    if (r >= length) r = 0.0f;
    return r;
}

float Mathf::PingPong(float t, float length) {
    // One period is there and back, 2 * length. For length 3, t = 4 gives r = 4 and 3 - |4 - 3| =
    // 2, on the way down.
    const float r = Repeat(t, length * 2.0f);
    return length - std::fabs(r - length);
}

float Mathf::SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    // 3t^2 - 2t^3 has zero slope at both ends; t = 0.25 becomes about 0.156.
    t = t * t * (3.0f - 2.0f * t);
    return to * t + from * (1.0f - t);
}

bool Mathf::Approximately(float a, float b) {
    // The tolerance is a millionth of the larger magnitude. The tiny floor matters because the
    // test is strict: without it 0 would not match 0.
    return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
    const Spring s = spring(smoothTime, deltaTime);
    const float originalTarget = target;
    const float maxChange = maxSpeed * s.smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + s.omega * change) * deltaTime;
    velocity = (velocity - s.omega * temp) * s.decay;
    float result = target + (change + temp) * s.decay;
    // Both sides true means it started below the target and ended above; both false means it
    // started at or above and ended at or below. Either way it stops on the target.
    if ((originalTarget - current > 0.0f) == (result > originalTarget)) {
        result = originalTarget;
        velocity = 0.0f;
    }
    return result;
}

float Mathf::Round(float v) {
    // For an infinity, v - floor(v) would be NaN, so non-finite values leave early.
    if (!std::isfinite(v)) return v;
    const float below = std::floor(v);
    const float fraction = v - below;  // exact for floats
    if (fraction < 0.5f) return below;
    if (fraction > 0.5f) return below + 1.0f;
    // An exact half: keep the lower neighbour if even, else take the upper. For -2.5, below is -3,
    // which is odd, so the result is -2.
    return std::fmod(below, 2.0f) == 0.0f ? below : below + 1.0f;
}

namespace {
// An already integral float to int without the undefined out-of-range cast.
int saturatingInt(float integral) {
    if (std::isnan(integral)) return 0;
    // INT_MAX has no exact float; this bound, 2^31, is the first float too large for an int. -2^31
    // itself fits, hence the strict test below.
    if (integral >= 2147483648.0f) return INT_MAX;
    if (integral < -2147483648.0f) return INT_MIN;
    return static_cast<int>(integral);
}
}  // namespace

int Mathf::FloorToInt(float v) { return saturatingInt(std::floor(v)); }
int Mathf::CeilToInt(float v) { return saturatingInt(std::ceil(v)); }
int Mathf::RoundToInt(float v) { return saturatingInt(Round(v)); }

// ---- Vector2 ----

float Vector2::magnitude() const { return static_cast<float>(vector2Length(*this)); }

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    return moveTowards(current, target, maxDistanceDelta);
}
Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) { return clampMagnitude(v, maxLength); }
Vector2 Vector2::Normalize(Vector2 v) { return normalize(v); }

float Vector2::Angle(Vector2 from, Vector2 to) {
    // The 2D cross product carries the sine and the dot product the cosine, both scaled by the two
    // lengths, so neither vector needs normalising. fabs drops the turn direction.
    const double cross = double(from.x) * to.y - double(from.y) * to.x;
    const double dot = double(from.x) * to.x + double(from.y) * to.y;
    return static_cast<float>(std::atan2(std::fabs(cross), dot) * (180.0 / kPi));
}

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime, float deltaTime,
                            float maxSpeed) {
    return smoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

// ---- Vector3 ----

float Vector3::magnitude() const { return static_cast<float>(glm::length(toDouble(*this))); }

// Turns within the plane of a and b while blending the lengths. For a = (1, 0, 0), b = (0, 3, 0),
// t = 0.5 it turns 45 degrees at length 2, giving about (1.41, 1.41, 0).
Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
    const glm::dvec3 da = toDouble(a);
    const glm::dvec3 db = toDouble(b);
    const double la = glm::length(da);
    const double lb = glm::length(db);
    if (la < kMinLength || lb < kMinLength) return LerpUnclamped(a, b, t);
    const glm::dvec3 ua = da / la;
    const glm::dvec3 ub = db / lb;
    const double cosine = glm::dot(ua, ub);
    glm::dvec3 side = ub - ua * cosine;  // in the plane of a and b, at right angles to a
    const double sideLength = glm::length(side);
    if (sideLength > 1e-9) {
        side /= sideLength;
    } else if (cosine > 0.0) {
        // Same direction: side is too short to normalise, so only the length changes.
        return toFloat(ua * std::lerp(la, lb, double(t)));
    } else {
        side = perpendicular(ua);  // opposite directions: any plane will do
    }
    const double turn = angleBetween(ua, ub) * t;
    return toFloat((ua * std::cos(turn) + side * std::sin(turn)) * std::lerp(la, lb, double(t)));
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    return moveTowards(current, target, maxDistanceDelta);
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
    const glm::dvec3 dc = toDouble(current);
    const glm::dvec3 dt = toDouble(target);
    const double lc = glm::length(dc);
    const double lt = glm::length(dt);
    // With no direction to turn from or to, it becomes a straight step limited by
    // maxMagnitudeDelta.
    if (lc < kMinLength || lt < kMinLength) return MoveTowards(current, target, maxMagnitudeDelta);
    const double newLength = Mathf::MoveTowards(static_cast<float>(lc), static_cast<float>(lt), maxMagnitudeDelta);
    const glm::dvec3 uc = dc / lc;
    const glm::dvec3 ut = dt / lt;
    const double angle = angleBetween(uc, ut);
    if (maxRadiansDelta >= angle) return toFloat(ut * newLength);
    // angle - kPi is zero or negative and limits turning away: at 60 degrees apart, current can
    // back off by at most 120 before it points opposite to target.
    const double turn = std::max(double(maxRadiansDelta), angle - kPi);
    const double cosine = glm::dot(uc, ut);
    glm::dvec3 side = ut - uc * cosine;
    const double sideLength = glm::length(side);
    side = sideLength > 1e-9 ? side / sideLength : perpendicular(uc);
    return toFloat((uc * std::cos(turn) + side * std::sin(turn)) * newLength);
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) { return clampMagnitude(v, maxLength); }
Vector3 Vector3::Normalize(Vector3 v) { return normalize(v); }

float Vector3::Angle(Vector3 from, Vector3 to) {
    return static_cast<float>(angleBetween(toDouble(from), toDouble(to)) * (180.0 / kPi));
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    const float angle = Angle(from, to);
    // The axis only picks the sign; the size is the full angle, not one measured around axis. A
    // zero dot product, as with opposite vectors, counts as positive. Forward to right about up
    // gives +90.
    return glm::dot(glm::cross(toDouble(from), toDouble(to)), toDouble(axis)) >= 0.0 ? angle : -angle;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    const glm::dvec3 n = toDouble(onNormal);
    const double sqr = glm::dot(n, n);
    // sqr is a squared length, so the threshold is squared too. Dividing by sqr below lets
    // onNormal have any longer length.
    if (sqr < double(kMinLength) * kMinLength) return zero();
    return toFloat(n * (glm::dot(toDouble(v), n) / sqr));
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float deltaTime,
                            float maxSpeed) {
    return smoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

// ---- Quaternion ----

Vector3 Quaternion::eulerAngles() const {
    const glm::dquat q = unitDouble(*this);
    // The rotation matrix entries the Z-X-Y order needs: R = Ry * Rx * Rz has
    // m12 = -sin x, (m02, m22) = cos x (sin y, cos y), (m10, m11) = cos x (sin z, cos z).
    const double m00 = 1.0 - 2.0 * (q.y * q.y + q.z * q.z);
    const double m01 = 2.0 * (q.x * q.y - q.w * q.z);
    const double m02 = 2.0 * (q.x * q.z + q.w * q.y);
    const double m10 = 2.0 * (q.x * q.y + q.w * q.z);
    const double m11 = 1.0 - 2.0 * (q.x * q.x + q.z * q.z);
    const double m12 = 2.0 * (q.y * q.z - q.w * q.x);
    const double m22 = 1.0 - 2.0 * (q.x * q.x + q.y * q.y);
    const double cosX = std::sqrt(m10 * m10 + m11 * m11);
    // cosX is never negative, so pitch comes out between -90 and 90 before wrapping; -30 reads
    // back as 330.
    const double ex = std::atan2(-m12, cosX);
    double ey = 0.0;
    double ez = 0.0;
    // Looking straight up or down only y -+ z is defined; put it all in y.
    // The threshold sits above the noise a float quaternion brings.
    if (cosX > 1e-6) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // At pitch +90, m01 = sin(y - z) and m00 = cos(y - z); at -90, m01 = -sin(y + z) and m00 =
        // cos(y + z). So Euler(90, 30, 10) reads back as about (90, 20, 0).
        ey = std::atan2(m12 < 0.0 ? m01 : -m01, m00);
    }
    return {wrappedDegrees(ex), wrappedDegrees(ey), wrappedDegrees(ez)};
}

Quaternion Quaternion::normalized() const {
    // One already unit to float precision stays exactly as it is, so normalising
    // again never drifts (a rotation saved and loaded reads back bit for bit).
    const glm::dquat d = toDouble(*this);
    const double n2 = glm::dot(d, d);
    // A NaN fails this comparison and falls through to unitDouble, which answers identity.
    if (std::fabs(n2 - 1.0) <= 4.0 * std::numeric_limits<float>::epsilon()) return *this;
    return toFloat(unitDouble(*this));
}

void Quaternion::ToAngleAxis(float& angleDegrees, Vector3& axis) const {
    const glm::dquat q = unitDouble(*this);
    const glm::dvec3 v(q.x, q.y, q.z);
    const double s = glm::length(v);
    if (s < 1e-12) {
        angleDegrees = 0.0f;
        axis = Vector3::right();
        return;
    }
    // s is the sine and w the cosine of half the angle. q and -q, though the same rotation, read
    // back differently: 90 about +Y against 270 about -Y.
    angleDegrees = wrappedDegrees(2.0 * std::atan2(s, q.w));
    axis = toFloat(v / s);
}

Quaternion Quaternion::Euler(float x, float y, float z) {
    const auto about = [](double degrees, const glm::dvec3& axis) {
        return glm::angleAxis(degrees * (kPi / 180.0), axis);
    };
    const glm::dquat qx = about(x, {1.0, 0.0, 0.0});
    const glm::dquat qy = about(y, {0.0, 1.0, 0.0});
    const glm::dquat qz = about(z, {0.0, 0.0, 1.0});
    // The rightmost factor acts first, so this order is the Z, X, Y convention that eulerAngles
    // undoes. Changing one means changing the other.
    return toFloat(qy * qx * qz);
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const glm::dvec3 a = toDouble(axis);
    const double l = glm::length(a);
    if (!(l > 0.0) || !std::isfinite(l)) return identity();
    return toFloat(glm::angleAxis(degrees * (kPi / 180.0), a / l));
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    const glm::dvec3 f0 = toDouble(forward);
    const double fl = glm::length(f0);
    if (fl < kMinLength) return identity();
    const glm::dvec3 f = f0 / fl;
    glm::dvec3 r = glm::cross(toDouble(up), f);
    const double rl = glm::length(r);
    // up is parallel to forward, or zero, so it cannot fix the roll.
    if (rl < 1e-6) return FromToRotation(Vector3::forward(), forward);
    r /= rl;
    const glm::dvec3 u = glm::cross(f, r);
    // The columns are where +X, +Y and +Z end up. Taking r as up x f and u as f x r keeps the
    // matrix a pure rotation, which quat_cast needs.
    return toFloat(glm::normalize(glm::quat_cast(glm::dmat3(r, u, f))));
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const glm::dvec3 a = toDouble(from);
    const glm::dvec3 b = toDouble(to);
    const double la = glm::length(a);
    const double lb = glm::length(b);
    if (la < kMinLength || lb < kMinLength) return identity();
    const glm::dvec3 ua = a / la;
    const glm::dvec3 ub = b / lb;
    // The half-way quaternion: axis a x b scaled by sin, w = 1 + cos, then normalised.
    const glm::dvec3 c = glm::cross(ua, ub);
    const glm::dquat half(1.0 + glm::dot(ua, ub), c.x, c.y, c.z);
    const double n = glm::length(half);
    // Opposite directions make both the cross product and 1 + cos vanish. A half turn, w = 0,
    // about any perpendicular axis does the job.
    if (n < 1e-9) {
        const glm::dvec3 axis = perpendicular(ua);
        return toFloat(glm::dquat(0.0, axis.x, axis.y, axis.z));
    }
    return toFloat(half / n);
}

Quaternion Quaternion::Inverse(Quaternion q) {
    const float n = Dot(q, q);
    if (!(n > 0.0f)) return identity();
    // The conjugate over the squared length, so non-unit input inverts too: a quaternion of length
    // 2 gives one of length 0.5.
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    const glm::dquat ua = unitDouble(a);
    glm::dquat ub = unitDouble(b);
    // q and -q are the same rotation; flipping to the nearer one keeps the result at or below 180.
    if (glm::dot(ua, ub) < 0.0) ub = -ub;
    // Quaternions half a turn apart on the unit sphere are a whole turn apart
    // as rotations; atan2 of the chord lengths stays precise near 0.
    const double chordHalf = std::atan2(glm::length(ua - ub), glm::length(ua + ub));
    // chordHalf is a quarter of the rotation angle: rotations 90 degrees apart lie 45 apart on the
    // sphere, and chordHalf is 22.5.
    return static_cast<float>(4.0 * chordHalf * (180.0 / kPi));
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    return toFloat(glm::normalize(glm::slerp(unitDouble(a), unitDouble(b), double(t))));
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    // Without the flip the blend could take the long way round, or pass through zero between
    // opposite signs of one rotation.
    if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion{std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t), std::lerp(a.z, b.z, t),
                      std::lerp(a.w, b.w, t)}
        .normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    // Also covers equal rotations with a step of zero or more, so the division below does not meet
    // a zero angle. At 40 degrees apart, a step of 10 gives t = 0.25.
    if (maxDegreesDelta >= angle) return to;
    return SlerpUnclamped(from, to, maxDegreesDelta / angle);
}

// ---- GLM ----

glm::vec2 toGlm(Vector2 v) { return {v.x, v.y}; }
glm::vec3 toGlm(Vector3 v) { return {v.x, v.y, v.z}; }
// w goes first here as well; fromGlm reads the parts by name, so it does not depend on how GLM
// stores them.
glm::quat toGlm(Quaternion q) { return glm::quat(q.w, q.x, q.y, q.z); }
glm::vec4 toGlm(Color c) { return {c.r, c.g, c.b, c.a}; }
Vector2 fromGlm(const glm::vec2& v) { return {v.x, v.y}; }
Vector3 fromGlm(const glm::vec3& v) { return {v.x, v.y, v.z}; }
Quaternion fromGlm(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
Color fromGlm(const glm::vec4& c) { return {c.x, c.y, c.z, c.w}; }

}  // namespace pd
