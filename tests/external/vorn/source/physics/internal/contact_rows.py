#!/usr/bin/python3
"""Random two-body and one-body contacts with the solver rows they must give.

Writes one case a line: the inputs, then the expected normal row (Jacobian of
A and B, right-hand side, softness or -1 when the row keeps the solver's
default, upper limit) and the three friction rows of a lone contact (Jacobian
and the friction bound). Computed here in double precision from the textbook
contact model: J = [n, rA x n, -n, -rB x n], Baumgarte bias with a soft
spring-damper (erp = h k / (h k + c), cfm = 1 / (h k + c) with h the step) and
Newton restitution.
"""
import sys

import numpy as np

FLT_MAX = float(np.finfo(np.float32).max)


def unit(v):
    return v / np.linalg.norm(v)


def main(path):
    rng = np.random.default_rng(20261218)
    lines = []
    for i in range(400):
        two_body = i % 2 == 0
        pos_a = rng.uniform(-5, 5, 3)
        pos_b = rng.uniform(-5, 5, 3)
        point = pos_a + rng.uniform(-1.5, 1.5, 3)
        normal = unit(rng.normal(size=3))
        depth = rng.uniform(-0.02, 0.3)
        vel_a, w_a, vel_b, w_b = (rng.uniform(-4, 4, 3) for _ in range(4))
        if not two_body:
            vel_b = np.zeros(3)
            w_b = np.zeros(3)
        hard = rng.uniform() < 0.4
        restitution = rng.choice([0.0, rng.uniform(0.05, 0.9)])
        friction = rng.uniform(0.1, 1.5)
        cfm = rng.choice([0.0, rng.uniform(1e-4, 0.05)])
        correction_vel = rng.uniform(0.2, 3.0)
        min_bounce = rng.choice([-1.0, rng.uniform(0.0, 2.0)])
        soft = rng.uniform() < 0.7
        if soft:
            min_k, max_k = sorted(rng.uniform(10, 5000, 2))
            min_s, max_s = sorted(rng.uniform(0.5, 80, 2))
            speed_max = rng.uniform(0.5, 10)
        else:
            min_k = max_k = min_s = max_s = speed_max = 0.0
        inv_dt = rng.choice([30.0, 60.0, 120.0])
        erp = rng.uniform(0.1, 0.8)
        allowed = rng.uniform(0.0, 0.02)
        mass_scale = rng.uniform(0.05, 2.0)
        max_impulse = FLT_MAX if rng.uniform() < 0.5 else rng.uniform(1, 100)

        r_a = point - pos_a
        r_b = point - pos_b
        ang_a = np.cross(r_a, normal)
        ang_b = -np.cross(r_b, normal) if two_body else np.zeros(3)
        lin_b = -normal if two_body else np.zeros(3)

        if hard:
            e, c = erp, cfm
        else:
            s = np.linalg.norm(vel_a - vel_b)
            if s >= speed_max:
                k, d = max_k, max_s
            else:
                t = s / speed_max
                k, d = min_k + (max_k - min_k) * t, min_s + (max_s - min_s) * t
            k *= mass_scale
            d *= mass_scale
            if k == 0 and d == 0:
                e, c = erp, cfm
            else:
                x = k / inv_dt
                e, c = x / (d + x), 1.0 / (d + x)
        bias = e * inv_dt * max(0.0, depth - allowed)
        if hard:
            bias = min(bias, correction_vel)
        rhs = bias
        if min_bounce >= 0 and restitution > 0:
            v = normal @ vel_a + ang_a @ w_a + lin_b @ vel_b + ang_b @ w_b
            if -v > min_bounce and -restitution * v > bias:
                rhs = -restitution * v
        upper = FLT_MAX if max_impulse == FLT_MAX else max_impulse * inv_dt * mass_scale

        # The lone contact's friction rows: torsion, then two tangents.
        ref = np.array([1.0, 0, 0]) if abs(normal[1]) > 0.707 else np.array([0, 1.0, 0])
        t1 = unit(np.cross(ref, normal))
        t2 = np.cross(t1, normal)
        frows = [np.concatenate([np.zeros(3), normal, np.zeros(3), -normal if two_body else np.zeros(3)])]
        for t in (t1, t2):
            frows.append(np.concatenate([t, np.cross(r_a, t), -t if two_body else np.zeros(3),
                                         -np.cross(r_b, t) if two_body else np.zeros(3)]))

        inputs = [int(two_body), *pos_a, *pos_b, *point, *normal, depth, *vel_a, *w_a, *vel_b, *w_b, int(hard),
                  restitution, friction, cfm, correction_vel, min_bounce, min_k, min_s, max_k, max_s, speed_max,
                  inv_dt, erp, allowed, mass_scale, max_impulse]
        expected = [*normal, *ang_a, *lin_b, *ang_b, rhs, c if c > 0 else -1.0, upper]
        for row in frows:
            expected.extend(row)
        expected.append(friction)
        lines.append(" ".join(repr(float(v)) for v in inputs + expected))
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
