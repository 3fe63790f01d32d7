#!/usr/bin/env python3
"""Turns the StyleKit glyph data files into C++.

Reads Catalogue.glyphs (image names, canvases, methods with arguments) and the
family files (one body per glyph), checks every drawing rule the glyphs must
keep, and writes:

  StyleKit/StyleKitMembers.inc     declarations inside class StyleKit
  StyleKit/StyleKitImageValues.inc the StyleKitImage enumerators
  StyleKitCatalogue.cpp            tables, message registry, image members
  Glyphs<Family>.cpp               the bodies of each family file

Any violation is reported as file:line: message and fails the build.
The language is described in Glyphs/README.md.
"""

import argparse
import math
import os
import re
import shlex
import sys

PALETTE = [
    "strokeColor", "accentColor", "sidebarGray", "sidebarLightGray", "dullYellow", "dullOrange", "color8",
    "marineBlue", "darkText", "accentColorBorder", "accentColorBackground", "grayColorBorder",
    "grayColorBackground", "categoryRed", "categorySeagreen", "categoryPurple", "categoryGreen",
    "categoryYellow", "categoryBlue", "firstRunAnnotation", "inspectorGrayTextColor",
    "inspectorDisabledTextColor", "inspectorTextColor", "inspectorLightGrayTextColor", "todayBlue",
    "overviewGreen", "searchPurple", "sidebarSelection", "sidebarSelectionFirstResponder", "checkMarkGreen",
    "darkButton", "accentColorDarkerBackground", "accentHoverColor", "grayColorHighlight", "linkColor",
    "touchbarButtonSelected", "touchbarPersonButtonBlue", "touchbarTagButtonOrange", "attachmentGreen",
    "dueColor", "trashGray", "toDoRed", "scratchPadPurple", "tagColor", "returnBlue", "reminderRed",
    "linkPurple", "tableGray", "peopleColor", "dividerPurple",
]
SYSTEM_COLORS = {"black", "white", "gray", "lightGray", "red"}
KINDS = {"float": "double", "color": "const Color &", "string": "const QString &", "bool": "bool"}
ARG_KINDS = {"float": "Float", "color": "Color", "string": "String", "bool": "Bool"}
FONT_WEIGHTS = {"regular", "medium", "semibold", "bold", "heavy"}
EXPR_FUNCTIONS = {"min", "max", "floor", "ceil", "log10", "fmod", "fabs", "abs", "sqrt", "sin", "cos", "pi",
                  "std", "isnan", "true", "false", "static_cast", "double", "int"}
DEFAULT_TOLERANCE = 0.06
PATH_COMMANDS = {"M", "L", "C", "Z", "arc", "circle", "ellipse", "box", "rbox", "cbox", "use", "extent"}


class GlyphError(Exception):
    pass


def capitalised(name):
    return name[0].upper() + name[1:]


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def number_text(value):
    text = repr(float(value))
    if text in ("inf", "-inf", "nan"):
        raise GlyphError("a number must be finite")
    return text


class Method:
    def __init__(self, name, params, width, height, is_image, origin):
        self.name = name
        self.params = params            # list of (label, kind)
        self.width = width
        self.height = height
        self.is_image = is_image
        self.origin = origin
        self.flipped = False
        self.image_origin = None
        self.body = None                # emitted C++ lines or None (blank)
        self.family = None

    @property
    def draw_name(self):
        return "draw" + capitalised(self.name)

    @property
    def message_name(self):
        if not self.params:
            return self.draw_name
        labels = [label for label, _ in self.params]
        return self.draw_name + "With" + capitalised(labels[0]) + ":" + "".join(l + ":" for l in labels[1:])

    @property
    def image_message_name(self):
        base = "imageOf" + capitalised(self.name)
        if not self.params:
            return base
        labels = [label for label, _ in self.params]
        return base + "With" + capitalised(labels[0]) + ":" + "".join(l + ":" for l in labels[1:])


def tokenize(line, where):
    tokens = []
    i = 0
    n = len(line)
    while i < n:
        ch = line[i]
        if ch.isspace():
            i += 1
        elif ch == "#":
            break
        elif ch == "{":
            depth = 0
            j = i
            while j < n:
                if line[j] == "{":
                    depth += 1
                elif line[j] == "}":
                    depth -= 1
                    if depth == 0:
                        break
                j += 1
            if j >= n:
                raise GlyphError(f"{where}: unclosed expression")
            tokens.append(line[i:j + 1])
            i = j + 1
        elif ch == '"':
            j = i + 1
            while j < n and line[j] != '"':
                if line[j] == "\\":
                    j += 1
                j += 1
            if j >= n:
                raise GlyphError(f"{where}: unclosed string")
            tokens.append(line[i:j + 1])
            i = j + 1
        else:
            j = i
            while j < n and not line[j].isspace() and line[j] not in "{\"#":
                j += 1
            tokens.append(line[i:j])
            i = j
    return tokens


class Transform:
    """A 2-D affine transform a b c d e f (x' = a x + c y + e, y' = b x + d y + f), or None when unknown."""

    def __init__(self, m=(1.0, 0.0, 0.0, 1.0, 0.0, 0.0)):
        self.m = m

    def then(self, other):
        a, b, c, d, e, f = self.m
        A, B, C, D, E, F = other
        # apply other first (local), then self
        return Transform((a * A + c * B, b * A + d * B, a * C + c * D, b * C + d * D, a * E + c * F + e,
                          b * E + d * F + f))

    def apply(self, x, y):
        a, b, c, d, e, f = self.m
        return a * x + c * y + e, b * x + d * y + f


class Scope:
    def __init__(self, kind, line):
        self.kind = kind          # "group", "if", "else", "path", "text"
        self.line = line
        self.has_layer = False
        self.transform = None     # Transform or None (not constant)
        self.has_state = False
        self.elements_seen = False
        self.canvas_coords = False


class BodyCompiler:
    def __init__(self, generator, filename, method, params, kind):
        self.g = generator
        self.filename = filename
        self.method = method
        self.params = dict(params)
        self.kind = kind
        self.lets = {}            # name -> constant value or None
        self.out = []
        self.scopes = []
        self.transform = Transform()
        self.transform_known = True
        self.transform_stack = []
        self.pending = None       # current path element: dict
        self.indent = 1

    # --- helpers -----------------------------------------------------------------
    def err(self, line, message):
        raise GlyphError(f"{self.filename}:{line}: {message}")

    def emit(self, text):
        self.out.append("    " * self.indent + text)

    def check_expression(self, line, expr):
        body = expr[1:-1]
        stripped = re.sub(r'"[^"]*"', "", body)
        for match in re.finditer(r"(?<![\w.:])([A-Za-z_][A-Za-z0-9_]*)", stripped):
            ident = match.group(1)
            if ident in self.params or ident in self.lets or ident in EXPR_FUNCTIONS:
                continue
            # exponent in numbers like 1e5 is caught by the lookbehind on digits
            if re.match(r"^e\d*$", ident) and match.start() > 0 and stripped[match.start() - 1].isdigit():
                continue
            self.err(line, f"unknown parameter '{ident}' in {expr}")
        return body

    def num(self, line, token):
        """C++ text and constant value (or None) of a number token."""
        if token.startswith("{"):
            body = self.check_expression(line, token)
            value = None
            if body.strip() in self.lets and self.lets[body.strip()] is not None:
                value = self.lets[body.strip()]
            else:
                try:
                    value = float(eval(body, {"__builtins__": {}}, {"pi": math.pi}))
                except Exception:
                    value = None
            return f"({self.cpp_expression(body)})", value
        try:
            value = float(token)
        except ValueError:
            if token in self.params and self.params[token] == "float":
                return token, None
            if token in self.lets:
                return token, self.lets[token]
            if token == "pi":
                return "3.141592653589793", math.pi
            self.err(line, f"expected a number, found '{token}'")
        return number_text(value), value

    def cpp_expression(self, body):
        body = re.sub(r"(?<![\w.:])pi(?![\w])", "3.141592653589793", body)
        for fn in ("min", "max", "floor", "ceil", "log10", "fmod", "fabs", "abs", "sqrt", "sin", "cos", "isnan"):
            body = re.sub(rf"(?<![\w.:]){fn}\s*\(", f"std::{fn}(", body)
        return body

    def color(self, line, token):
        if token in PALETTE:
            return f"StyleKit::{token}()"
        if token in SYSTEM_COLORS:
            return f"SystemColor::{token}"
        if token in self.params:
            if self.params[token] != "color":
                self.err(line, f"parameter '{token}' is not a colour")
            return token
        m = re.fullmatch(r"rgba?\(([^)]*)\)", token)
        if m:
            parts = [p.strip() for p in m.group(1).split(",")]
            if len(parts) not in (3, 4):
                self.err(line, f"bad colour literal {token}")
            values = [number_text(float(p)) for p in parts]
            if len(values) == 3:
                values.append("1.0")
            return "Color(" + ", ".join(values) + ")"
        self.err(line, f"unknown colour '{token}'")

    def canvas_coords(self):
        return any(getattr(s, "canvas_coords", False) for s in self.scopes)

    def to_local(self, line, vx, vy):
        if vx is None or vy is None:
            self.err(line, "canvas coordinates must be constants")
        a, b, c, d, e, f = self.transform.m
        det = a * d - b * c
        x, y = vx - e, vy - f
        return (d * x - c * y) / det, (-b * x + a * y) / det

    def local_length(self, line, v):
        if v is None:
            self.err(line, "canvas lengths must be constants")
        a, b, c, d, _, _ = self.transform.m
        return v / math.sqrt(abs(a * d - b * c))

    def current_layer_open(self):
        return any(s.has_layer for s in self.scopes if s.kind == "group")

    def in_group(self):
        return any(s.kind == "group" for s in self.scopes)

    # --- paths ---------------------------------------------------------------------
    def flush(self):
        if self.pending is None:
            return
        p = self.pending
        self.pending = None
        if not p["paints"] and not p["is_clip_only"]:
            self.err(p["line"], "a path that is neither filled, stroked nor clipped")
        self.check_extent(p)
        self.emit("{")
        self.indent += 1
        for code in p["code"]:
            self.emit(code)
        for paint in p["paints"]:
            self.emit(paint)
        self.indent -= 1
        self.emit("}")

    def start_element(self, line, kind, code, points, primitive):
        self.flush()
        for scope in self.scopes:
            scope.elements_seen = True
        self.pending = {"line": line, "kind": kind, "code": code, "paints": [], "points": points,
                        "primitive": primitive, "extent": None, "is_clip_only": False, "subpaths": [],
                        "settings": set()}

    def check_extent(self, p):
        if p["extent"] is None:
            return
        line, box, tol, canvas = p["extent"]
        pts = p["points"]
        if any(v is None for pt in pts for v in pt):
            self.err(line, "extent given for a path whose points are not constant")
        if canvas:
            if not self.transform_known:
                self.err(line, "canvas extent under a transform that is not constant")
            pts = [self.transform.apply(x, y) for x, y in pts]
        if not pts:
            self.err(line, "extent of an empty path")
        xs = [x for x, _ in pts]
        ys = [y for _, y in pts]
        got = (min(xs), min(ys), max(xs), max(ys))
        if any(abs(a - b) > tol for a, b in zip(got, box)):
            self.err(line, "declared extent x %g–%g, y %g–%g but the path spans x %.3f–%.3f, y %.3f–%.3f"
                     % (box[0], box[2], box[1], box[3], got[0], got[2], got[1], got[3]))

    # --- statements ----------------------------------------------------------------
    def statement(self, line, tokens):
        head = tokens[0]
        if self.scopes and self.scopes[-1].kind == "path":
            if head in PATH_COMMANDS:
                return self.path_command(line, tokens)
            # The first statement that is not a path command ends the path.
            self.scopes.pop()
            if self.pending.get("open_subpath") and self.pending.get("must_close"):
                self.err(line, "open contour")
        if head == "end":
            return self.end(line)
        if head == "let":
            self.flush()
            if len(tokens) != 4 or tokens[2] != "=":
                self.err(line, "let NAME = {expression}")
            name = tokens[1]
            if name in self.params or name in self.lets:
                self.err(line, f"'{name}' is already defined")
            code, value = self.num(line, tokens[3])
            self.lets[name] = value
            self.emit(f"const double {name} = {code};")
            return
        if head == "if":
            self.flush()
            if len(tokens) != 2 or not tokens[1].startswith("{"):
                self.err(line, "if {condition}")
            cond = self.cpp_expression(self.check_expression(line, tokens[1]))
            self.emit(f"if ({cond}) {{")
            self.indent += 1
            self.scopes.append(Scope("if", line))
            self.transform_stack.append((self.transform, self.transform_known))
            return
        if head == "else":
            self.flush()
            if not self.scopes or self.scopes[-1].kind != "if":
                self.err(line, "else without if")
            self.indent -= 1
            self.emit("} else {")
            self.indent += 1
            self.scopes[-1].kind = "else"
            self.transform, self.transform_known = self.transform_stack[-1]
            return
        if head == "group":
            self.flush()
            if len(tokens) != 1:
                self.err(line, "group takes nothing on its line; state changes follow it")
            self.emit("c.saveGState();")
            self.emit("{")
            self.indent += 1
            self.scopes.append(Scope("group", line))
            self.transform_stack.append((self.transform, self.transform_known))
            return
        if head in ("translate", "rotate", "rotatedeg", "scale", "alpha", "blend", "layer"):
            return self.state_change(line, tokens)
        if head == "coords":
            self.flush()
            if tokens[1:] != ["canvas"] or not self.scopes or self.scopes[-1].kind != "group":
                self.err(line, "coords canvas, inside a group")
            if not self.transform_known:
                self.err(line, "canvas coordinates under a transform that is not constant")
            self.scopes[-1].canvas_coords = True
            return
        if head in ("oval", "rect", "rrect"):
            return self.primitive(line, tokens)
        if head == "path":
            return self.path_start(line, tokens)
        if head in ("fill", "stroke", "clip"):
            return self.paint(line, tokens)
        if head == "extent":
            return self.extent(line, tokens)
        if head == "text":
            return self.text(line, tokens)
        if head == "call":
            return self.call(line, tokens)
        self.err(line, f"unknown statement '{head}'")

    def state_change(self, line, tokens):
        self.flush()
        if not self.scopes or self.scopes[-1].kind != "group":
            self.err(line, f"'{tokens[0]}' outside a group: state changes must be undone by a restore")
        scope = self.scopes[-1]
        if scope.elements_seen and tokens[0] != "blend":
            self.err(line, f"'{tokens[0]}' after the group's elements; open a new group")
        head = tokens[0]
        if head == "translate":
            if len(tokens) != 3:
                self.err(line, "translate X Y")
            (x, vx), (y, vy) = self.num(line, tokens[1]), self.num(line, tokens[2])
            self.emit(f"c.translate({x}, {y});")
            self.compose(None if vx is None or vy is None else (1, 0, 0, 1, vx, vy))
        elif head in ("rotate", "rotatedeg"):
            if len(tokens) != 2:
                self.err(line, f"{head} ANGLE")
            a, va = self.num(line, tokens[1])
            if head == "rotatedeg":
                a = f"({a}) * 3.141592653589793 / 180.0"
                va = None if va is None else va * math.pi / 180.0
            self.emit(f"c.rotate({a});")
            self.compose(None if va is None else (math.cos(va), math.sin(va), -math.sin(va), math.cos(va), 0, 0))
        elif head == "scale":
            if len(tokens) not in (2, 3):
                self.err(line, "scale S [S2]")
            sx, vx = self.num(line, tokens[1])
            sy, vy = self.num(line, tokens[2]) if len(tokens) == 3 else (sx, vx)
            self.emit(f"c.scale({sx}, {sy});")
            self.compose(None if vx is None or vy is None else (vx, 0, 0, vy, 0, 0))
        elif head == "alpha":
            if len(tokens) != 2:
                self.err(line, "alpha A")
            a, _ = self.num(line, tokens[1])
            self.emit(f"c.setAlpha({a});")
        elif head == "blend":
            if len(tokens) != 2 or tokens[1] not in ("destinationOut", "normal", "sourceAtop"):
                self.err(line, "blend destinationOut|normal|sourceAtop")
            if tokens[1] == "destinationOut" and not self.current_layer_open():
                self.err(line, "knock-out outside a transparency layer")
            self.emit(f"c.setBlendMode(BlendMode::{tokens[1]});")
        elif head == "layer":
            if len(tokens) != 1:
                self.err(line, "layer takes no arguments")
            if scope.has_layer:
                self.err(line, "a second layer in one group")
            scope.has_layer = True
            self.emit("c.beginTransparencyLayer();")

    def compose(self, matrix):
        if matrix is None:
            self.transform_known = False
        elif self.transform_known:
            self.transform = self.transform.then(matrix)

    def end(self, line):
        if not self.scopes:
            return "end-body"
        scope = self.scopes[-1]
        if scope.kind == "path":
            self.scopes.pop()
            p = self.pending
            if p["open_subpath"] and p["directions_required"]:
                pass
            return
        self.flush()
        self.scopes.pop()
        if scope.kind == "group":
            if scope.has_layer:
                self.emit("c.endTransparencyLayer();")
            self.indent -= 1
            self.emit("}")
            self.emit("c.restoreGState();")
        else:
            self.indent -= 1
            self.emit("}")
        self.transform, self.transform_known = self.transform_stack.pop()

    def primitive(self, line, tokens):
        head = tokens[0]
        count = {"oval": 4, "rect": 4, "rrect": 5}[head]
        if len(tokens) != count + 1:
            self.err(line, f"{head} takes {count} numbers")
        values = [self.num(line, t) for t in tokens[1:]]
        if self.canvas_coords():
            values = self.map_rect(line, values)
        x, y, w, h = [v[0] for v in values[:4]]
        vx, vy, vw, vh = [v[1] for v in values[:4]]
        rect = f"QRectF({x}, {y}, {w}, {h})"
        if head == "oval":
            code = [f"BezierPath p = BezierPath::oval({rect});"]
        elif head == "rect":
            code = [f"BezierPath p = BezierPath::rect({rect});"]
        else:
            code = [f"BezierPath p = BezierPath::roundedRect({rect}, {values[4][0]});"]
        known = None not in (vx, vy, vw, vh)
        points = [(vx, vy), (vx + vw, vy + vh)] if known else [(None, None)]
        self.start_element(line, head, code, points, primitive=True)

    def path_start(self, line, tokens):
        code = ["BezierPath p;"]
        settings = set()
        i = 1
        while i < len(tokens):
            t = tokens[i]
            if t == "evenodd":
                code.append("p.setWindingRule(WindingRule::evenOdd);")
                settings.add("evenodd")
                i += 1
            elif t in ("miter", "join", "cap") and i + 1 < len(tokens):
                v = tokens[i + 1]
                if t == "miter":
                    code.append(f"p.setMiterLimit({self.num(line, v)[0]});")
                elif t == "join":
                    if v not in ("miter", "round", "bevel"):
                        self.err(line, f"unknown join '{v}'")
                    code.append(f"p.setLineJoin(LineJoin::{v});")
                else:
                    if v not in ("butt", "round", "square"):
                        self.err(line, f"unknown cap '{v}'")
                    code.append(f"p.setLineCap(LineCap::{v});")
                settings.add(t)
                i += 2
            else:
                self.err(line, f"unknown path setting '{t}'")
        self.start_element(line, "path", code, [], primitive=False)
        self.pending.update({"current": None, "start": None, "subpath_points": [], "open_subpath": False,
                             "directions_required": False, "known": True})
        self.scopes.append(Scope("path", line))

    def point(self, line, tx, ty):
        x, vx = self.num(line, tx)
        y, vy = self.num(line, ty)
        if self.canvas_coords():
            vx, vy = self.to_local(line, vx, vy)
            x, y = number_text(vx), number_text(vy)
        return x, y, vx, vy

    def map_rect(self, line, values):
        (_, vx), (_, vy), (_, vw), (_, vh) = values[:4]
        x0, y0 = self.to_local(line, vx, vy)
        x1, y1 = self.to_local(line, vx + vw, vy + vh)
        x0, x1 = min(x0, x1), max(x0, x1)
        y0, y1 = min(y0, y1), max(y0, y1)
        mapped = [(number_text(x0), x0), (number_text(y0), y0), (number_text(x1 - x0), x1 - x0), (number_text(y1 - y0), y1 - y0)]
        for code, value in values[4:]:
            r = self.local_length(line, value)
            mapped.append((number_text(r), r))
        return mapped

    def length(self, line, token):
        code, value = self.num(line, token)
        if self.canvas_coords():
            value = self.local_length(line, value)
            code = number_text(value)
        return code, value

    def add_points(self, pts):
        p = self.pending
        for pt in pts:
            p["points"].append(pt)
            p["subpath_points"].append(pt)

    def close_direction(self, line, direction):
        p = self.pending
        pts = p["subpath_points"]
        if direction is not None:
            if any(v is None for pt in pts for v in pt):
                self.err(line, "a direction given for a contour whose points are not constant")
            area = 0.0
            for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                area += x0 * y1 - x1 * y0
            got = "ccw" if area > 0 else "cw"
            if abs(area) < 1e-9:
                self.err(line, "a contour with no area cannot have a direction")
            if got != direction:
                self.err(line, f"contour declared {direction} but runs {got}")
        p["subpath_points"] = []

    def path_command(self, line, tokens):
        p = self.pending
        code = p["code"]
        head = tokens[0]
        args = tokens[1:]
        if head == "extent":
            return self.extent(line, tokens)
        if head == "use":
            if len(args) != 1 or args[0] not in self.g.shapes:
                self.err(line, f"unknown shape '{' '.join(args)}'")
            for shape_line, shape_tokens in self.g.shapes[args[0]]:
                self.path_command(shape_line, shape_tokens)
            return
        if head == "M":
            if len(args) != 2:
                self.err(line, "M x y")
            if p["subpath_points"] and p["open_subpath"]:
                p["subpath_points"] = []
            x, y, vx, vy = self.point(line, *args)
            code.append(f"p.moveTo(QPointF({x}, {y}));")
            p["subpath_points"] = []
            self.add_points([(vx, vy)])
            p["open_subpath"] = True
        elif head == "L":
            if len(args) < 2 or len(args) % 2:
                self.err(line, "L x y [x y …]")
            if not p["open_subpath"]:
                self.err(line, "L without a current point; start with M")
            for i in range(0, len(args), 2):
                x, y, vx, vy = self.point(line, args[i], args[i + 1])
                code.append(f"p.lineTo(QPointF({x}, {y}));")
                self.add_points([(vx, vy)])
        elif head == "C":
            if len(args) != 6:
                self.err(line, "C c1x c1y c2x c2y x y")
            if not p["open_subpath"]:
                self.err(line, "C without a current point; start with M")
            c1x, c1y, v1x, v1y = self.point(line, args[0], args[1])
            c2x, c2y, v2x, v2y = self.point(line, args[2], args[3])
            x, y, vx, vy = self.point(line, args[4], args[5])
            code.append(f"p.curveTo(QPointF({x}, {y}), QPointF({c1x}, {c1y}), QPointF({c2x}, {c2y}));")
            self.add_points([(v1x, v1y), (v2x, v2y), (vx, vy)])
        elif head == "Z":
            if len(args) > 1 or (args and args[0] not in ("cw", "ccw")):
                self.err(line, "Z [cw|ccw]")
            if not p["open_subpath"]:
                self.err(line, "Z without an open contour")
            code.append("p.closePath();")
            self.close_direction(line, args[0] if args else None)
            p["open_subpath"] = False
        elif head in ("circle", "box", "rbox"):
            need = {"circle": 3, "box": 4, "rbox": 5}[head]
            if len(args) not in (need, need + 1) or (len(args) == need + 1 and args[-1] not in ("cw", "ccw")):
                self.err(line, f"{head} takes {need} numbers and an optional cw|ccw")
            direction = args[need] if len(args) > need else None
            values = [self.num(line, a) for a in args[:need]]
            if self.canvas_coords():
                if head == "circle":
                    cx, cy = self.to_local(line, values[0][1], values[1][1])
                    r = self.local_length(line, values[2][1])
                    values = [(number_text(cx), cx), (number_text(cy), cy), (number_text(r), r)]
                else:
                    values = self.map_rect(line, values)
            if head == "circle":
                (cx, vcx), (cy, vcy), (r, vr) = values
                rect = f"QRectF({cx} - {r}, {cy} - {r}, 2 * ({r}), 2 * ({r}))"
                code.append(f"p.appendOval({rect});" if direction != "cw" else
                            f"p.moveTo(QPointF(({cx}) + ({r}), {cy})); "
                            f"p.appendArc(QPointF({cx}, {cy}), {r}, 0, -360, true); p.closePath();")
                known = None not in (vcx, vcy, vr)
                ring = [(vcx + vr * math.cos(a), vcy + vr * math.sin(a)) for a in
                        [i * math.pi / 8 for i in range(16)]] if known else [(None, None)]
                if direction == "cw":
                    ring = list(reversed(ring))
                if known:
                    k = vr * 0.5522847498 / 1.0
                    p["points"].extend([(vcx - vr, vcy - vr), (vcx + vr, vcy + vr)])
                p["subpath_points"] = ring
            else:
                (x, vx), (y, vy), (w, vw), (h, vh) = values[:4]
                rect = f"QRectF({x}, {y}, {w}, {h})"
                known = None not in (vx, vy, vw, vh)
                if head == "box":
                    if direction == "cw":
                        code.append(f"p.moveTo(QPointF({x}, {y})); p.lineTo(QPointF({x}, ({y}) + ({h}))); "
                                    f"p.lineTo(QPointF(({x}) + ({w}), ({y}) + ({h}))); p.lineTo(QPointF(({x}) + ({w}), {y})); p.closePath();")
                    else:
                        code.append(f"p.appendRect({rect});")
                else:
                    r = values[4][0]
                    if direction == "cw":
                        code.append(f"p.append(BezierPath::roundedRect({rect}, {r}).reversed());")
                    else:
                        code.append(f"p.appendRoundedRect({rect}, {r});")
                if known:
                    corners = [(vx, vy), (vx + vw, vy), (vx + vw, vy + vh), (vx, vy + vh)]
                    if direction == "cw":
                        corners = list(reversed(corners))
                    p["points"].extend(corners)
                    p["subpath_points"] = corners
                else:
                    p["points"].append((None, None))
                    p["subpath_points"] = [(None, None)]
            if direction is not None:
                self.close_direction(line, direction)
            p["subpath_points"] = []
            p["open_subpath"] = False
        elif head == "ellipse":
            # ellipse cx cy rx ry [cw|ccw]: a whole ellipse as one contour
            if len(args) not in (4, 5) or (len(args) == 5 and args[4] not in ("cw", "ccw")):
                self.err(line, "ellipse cx cy rx ry [cw|ccw]")
            vals = [self.num(line, a)[1] for a in args[:4]]
            if None in vals:
                self.err(line, "ellipse takes constants")
            cx, cy, rx, ry = vals
            direction = args[4] if len(args) == 5 else None
            rect = f"QRectF({number_text(cx - rx)}, {number_text(cy - ry)}, {number_text(2 * rx)}, {number_text(2 * ry)})"
            code.append(f"p.append(BezierPath::oval({rect}).reversed());" if direction == "cw" else f"p.appendOval({rect});")
            ring = [(cx + rx * math.cos(i * math.pi / 8), cy + ry * math.sin(i * math.pi / 8)) for i in range(16)]
            if direction == "cw":
                ring = list(reversed(ring))
            p["points"].extend([(cx - rx, cy - ry), (cx + rx, cy + ry)])
            p["subpath_points"] = ring
            if direction is not None:
                self.close_direction(line, direction)
            p["subpath_points"] = []
            p["open_subpath"] = False
        elif head == "cbox":
            # cbox x y w h r CORNERS [cw|ccw]; CORNERS: all, top, bottom, left, right or bl+br+tl+tr
            if len(args) not in (6, 7):
                self.err(line, "cbox x y w h r corners [cw|ccw]")
            direction = args[6] if len(args) == 7 else "ccw"
            if direction not in ("cw", "ccw"):
                self.err(line, "cbox direction is cw or ccw")
            named = {"all": {"bl", "br", "tl", "tr"}, "top": {"tl", "tr"}, "bottom": {"bl", "br"},
                     "left": {"bl", "tl"}, "right": {"br", "tr"}, "none": set()}
            corners = named.get(args[5], set(args[5].split("+")))
            if not corners <= {"bl", "br", "tl", "tr"}:
                self.err(line, f"unknown corners '{args[5]}'")
            vals = [self.num(line, a)[1] for a in args[:5]]
            if None in vals:
                self.err(line, "cbox takes constants")
            x, y, w, h, r = vals
            x1, y1 = x + w, y + h
            rr = {c: (r if c in corners else 0.0) for c in ("bl", "br", "tl", "tr")}
            def corner(name, cx, cy, a0, a1, sx, sy):
                return (name, cx, cy, a0, a1, sx, sy)
            if direction == "ccw":
                steps = [("M", x + rr["bl"], y), ("L", x1 - rr["br"], y), ("A", "br", x1 - r, y + r, 270, 360),
                         ("L", x1, y1 - rr["tr"]), ("A", "tr", x1 - r, y1 - r, 0, 90),
                         ("L", x + rr["tl"], y1), ("A", "tl", x + r, y1 - r, 90, 180),
                         ("L", x, y + rr["bl"]), ("A", "bl", x + r, y + r, 180, 270)]
            else:
                steps = [("M", x, y + rr["bl"]), ("L", x, y1 - rr["tl"]), ("A", "tl", x + r, y1 - r, 180, 90),
                         ("L", x1 - rr["tr"], y1), ("A", "tr", x1 - r, y1 - r, 90, 0),
                         ("L", x1, y + rr["br"]), ("A", "br", x1 - r, y + r, 0, -90),
                         ("L", x + rr["bl"], y), ("A", "bl", x + r, y + r, -90, -180)]
            for step in steps:
                if step[0] in ("M", "L"):
                    self.path_command(line, [step[0], repr(step[1]), repr(step[2])])
                elif step[1] in corners:
                    extra = [] if direction == "ccw" else ["cw"]
                    self.path_command(line, ["arc", repr(step[2]), repr(step[3]), repr(r), repr(float(step[4])), repr(float(step[5]))] + extra)
            self.path_command(line, ["Z", direction])
        elif head == "arc":
            if len(args) not in (5, 6) or (len(args) == 6 and args[5] not in ("cw", "ccw")):
                self.err(line, "arc cx cy r startDegrees endDegrees [cw]")
            vals = [self.num(line, a) for a in args[:5]]
            if self.canvas_coords():
                cx, cy = self.to_local(line, vals[0][1], vals[1][1])
                r = self.local_length(line, vals[2][1])
                vals = [(number_text(cx), cx), (number_text(cy), cy), (number_text(r), r)] + vals[3:]
            clockwise = "true" if len(args) == 6 and args[5] == "cw" else "false"
            (cx, vcx), (cy, vcy), (r, vr), (a0, va0), (a1, va1) = vals
            if not p["open_subpath"]:
                # An arc that opens a contour starts it: no line joins it to
                # the contour before.
                code.append(f"p.moveTo(QPointF(({cx}) + ({r}) * std::cos(({a0}) * 3.141592653589793 / 180.0), "
                            f"({cy}) + ({r}) * std::sin(({a0}) * 3.141592653589793 / 180.0)));")
                p["subpath_points"] = []
            code.append(f"p.appendArc(QPointF({cx}, {cy}), {r}, {a0}, {a1}, {clockwise});")
            if None in (vcx, vcy, vr, va0, va1):
                self.add_points([(None, None)])
            else:
                sweep = va1 - va0
                if clockwise == "false":
                    while sweep < 0:
                        sweep += 360
                else:
                    while sweep > 0:
                        sweep -= 360
                steps = max(2, int(abs(sweep) / 10) + 1)
                pts = []
                for i in range(steps + 1):
                    a = math.radians(va0 + sweep * i / steps)
                    pts.append((vcx + vr * math.cos(a), vcy + vr * math.sin(a)))
                self.add_points(pts)
            p["open_subpath"] = True
        else:
            self.err(line, f"unknown path command '{head}'")

    def paint(self, line, tokens):
        if self.pending is None:
            self.err(line, f"'{tokens[0]}' with no path before it")
        p = self.pending
        head = tokens[0]
        if head == "fill":
            if len(tokens) != 2:
                self.err(line, "fill COLOUR")
            p["paints"].append(f"c.fill(p, {self.color(line, tokens[1])});")
        elif head == "stroke":
            if len(tokens) == 2:
                self.err(line, "stroke without a width")
            dash = None
            if len(tokens) == 7 and tokens[3] == "dash":
                dash = [self.num(line, t) for t in tokens[4:7]]
                if any(v is None or v < 0 for _, v in dash[:2]):
                    self.err(line, "dash lengths are constants of 0 or more")
                tokens = tokens[:3]
            if len(tokens) != 3:
                self.err(line, "stroke COLOUR WIDTH [dash ON OFF PHASE]")
            width, value = self.num(line, tokens[2])
            if value is not None and value < 0:
                self.err(line, "negative stroke width")
            p["paints"].append(f"p.setLineWidth({width});")
            if dash is not None:
                p["paints"].append(f"p.setLineDash({{{dash[0][0]}, {dash[1][0]}}}, {dash[2][0]});")
            p["paints"].append(f"c.stroke(p, {self.color(line, tokens[1])});")
        else:
            if len(tokens) != 1:
                self.err(line, "clip takes nothing")
            if not self.in_group():
                self.err(line, "clip outside a group: a clip must be undone by a restore")
            p["paints"].append("c.clip(p);")
            p["is_clip_only"] = True

    def extent(self, line, tokens):
        if self.pending is None:
            self.err(line, "extent with no path before it")
        rest = tokens[1:]
        canvas = "canvas" in rest or self.canvas_coords()
        rest = [t for t in rest if t != "canvas"]
        tol = DEFAULT_TOLERANCE
        if "tol" in rest:
            i = rest.index("tol")
            tol = float(rest[i + 1])
            rest = rest[:i] + rest[i + 2:]
        if len(rest) != 4:
            self.err(line, "extent x0 y0 x1 y1 [tol T] [canvas]")
        box = tuple(float(v) for v in rest)
        if box[0] > box[2] or box[1] > box[3]:
            self.err(line, "extent corners out of order")
        self.pending["extent"] = (line, box, tol, canvas)

    def text(self, line, tokens):
        self.flush()
        # text STRING box X Y W H font WEIGHT SIZE color COLOUR [dy D]
        if len(tokens) < 2:
            self.err(line, "text STRING box X Y W H font WEIGHT SIZE color COLOUR [dy D]")
        source = tokens[1]
        if source.startswith('"'):
            string = "QStringLiteral(" + source + ")"
        elif source in self.params and self.params[source] == "string":
            string = source
        else:
            self.err(line, f"text needs a quoted string or a string parameter, found '{source}'")
        fields = {}
        i = 2
        while i < len(tokens):
            key = tokens[i]
            if key == "box":
                fields["box"] = [self.num(line, t)[0] for t in tokens[i + 1:i + 5]]
                if len(fields["box"]) != 4:
                    self.err(line, "box X Y W H")
                i += 5
            elif key == "font" and i + 1 < len(tokens) and tokens[i + 1] == "postscript":
                # font postscript "Name" SIZE: a face named by its PostScript name
                if i + 3 >= len(tokens) or not tokens[i + 2].startswith('"'):
                    self.err(line, 'font postscript "Name" SIZE')
                fields["font"] = ("named", tokens[i + 2], self.font_size(line, tokens[i + 3]))
                i += 4
            elif key == "font":
                if i + 2 >= len(tokens) + 0 or tokens[i + 1] not in FONT_WEIGHTS:
                    self.err(line, "font regular|medium|semibold|bold|heavy SIZE")
                fields["font"] = (tokens[i + 1], self.font_size(line, tokens[i + 2]))
                i += 3
            elif key == "color":
                fields["color"] = self.color(line, tokens[i + 1])
                i += 2
            elif key == "dy":
                fields["dy"] = self.num(line, tokens[i + 1])[0]
                i += 2
            else:
                self.err(line, f"unknown text field '{key}'")
        for required in ("box", "font", "color"):
            if required not in fields:
                self.err(line, f"text without {required}")
        box = "QRectF(" + ", ".join(fields["box"]) + ")"
        if fields["font"][0] == "named":
            font = f"GlyphFont::named(QStringLiteral({fields['font'][1]}), {fields['font'][2]})"
        else:
            weight, size = fields["font"]
            font = f"GlyphFont::system({size}, GlyphFont::Weight::{weight})"
        self.emit(f"c.drawText({string}, {font}, "
                  f"{fields['color']}, {box}, {fields.get('dy', '0.0')});")
        for scope in self.scopes:
            scope.elements_seen = True

    def font_size(self, line, token):
        # systemFontSize: the platform's standard control text size, read at draw time
        if token == "systemFontSize":
            return "GlyphFont::systemFontSize()"
        return self.num(line, token)[0]

    def call(self, line, tokens):
        # call BODY(arg, …): draws a shared body inside this one
        self.flush()
        text = " ".join(tokens[1:])
        target, args = self.g.parse_call(self.filename, line, text)
        self.emit(self.g.call_code(self.filename, line, target, args, self) + ";")
        for scope in self.scopes:
            scope.elements_seen = True

    def finish(self, line):
        self.flush()
        if self.scopes:
            self.err(self.scopes[-1].line, f"unbalanced: this {self.scopes[-1].kind} has no end")


class Generator:
    def __init__(self):
        self.methods = {}            # name -> Method (catalogue entries)
        self.bodies = {}             # shared body name -> Method
        self.shapes = {}             # shape name -> list of (line, tokens) path commands
        self.order = []
        self.family_output = {}      # family -> list of lines
        self.errors = []

    def err(self, where, message):
        raise GlyphError(f"{where}: {message}")

    # --- catalogue ------------------------------------------------------------------
    def parse_params(self, where, text):
        params = []
        text = text.strip()
        if not text:
            return params
        for part in text.split(","):
            if ":" not in part:
                self.err(where, f"parameter '{part.strip()}' needs a kind")
            label, kind = [s.strip() for s in part.split(":", 1)]
            if kind not in KINDS:
                self.err(where, f"unknown parameter kind '{kind}'")
            if not re.fullmatch(r"[a-z][A-Za-z0-9]*", label):
                self.err(where, f"bad parameter name '{label}'")
            params.append((label, kind))
        return params

    def add_method(self, where, name, params, size, dark, is_image):
        m = re.fullmatch(r"(\d+(?:\.\d+)?)x(\d+(?:\.\d+)?)", size)
        if not m:
            self.err(where, f"bad canvas '{size}'")
        width, height = float(m.group(1)), float(m.group(2))
        names = [name] + ([name + "_dark"] if dark else [])
        for n in names:
            if n in self.methods:
                self.err(where, f"'{n}' is declared twice")
            self.methods[n] = Method(n, params, width, height, is_image, where)
            self.order.append(n)

    def read_catalogue(self, path):
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                where = f"{path}:{number}"
                line = raw.split("#", 1)[0].strip()
                if not line:
                    continue
                m = re.fullmatch(r"image\s+([a-z][A-Za-z0-9]*)\s+(\S+)(\s+dark)?", line)
                if m:
                    self.add_method(where, m.group(1), [], m.group(2), bool(m.group(3)), True)
                    continue
                m = re.fullmatch(r"method\s+([a-z][A-Za-z0-9]*)\(([^)]*)\)\s+(\S+)(\s+dark)?", line)
                if m:
                    params = self.parse_params(where, m.group(2))
                    if not params:
                        self.err(where, "a method without arguments is an image")
                    self.add_method(where, m.group(1), params, m.group(3), bool(m.group(4)), False)
                    continue
                m = re.fullmatch(r"flipped\s+(\w+)", line)
                if m:
                    self.lookup(where, m.group(1)).flipped = True
                    continue
                m = re.fullmatch(r"imageorigin\s+(\w+)\s+(\S+)\s+(\S+)", line)
                if m:
                    self.lookup(where, m.group(1)).image_origin = (float(m.group(2)), float(m.group(3)))
                    continue
                self.err(where, f"unknown catalogue statement '{line}'")

    def lookup(self, where, name):
        if name not in self.methods:
            self.err(where, f"'{name}' is not in the catalogue")
        return self.methods[name]

    # --- family files -----------------------------------------------------------------
    def declare_bodies(self, path):
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                where = f"{path}:{number}"
                line = raw.split("#", 1)[0].strip()
                if not line.startswith("body"):
                    continue
                m = re.fullmatch(r"body\s+([a-z][A-Za-z0-9_]*Body)\(([^)]*)\)", line)
                if not m:
                    self.err(where, "body NAMEBody(label: kind, …)")
                if m.group(1) in self.bodies or m.group(1) in self.methods:
                    self.err(where, f"'{m.group(1)}' is defined twice")
                self.bodies[m.group(1)] = Method(m.group(1), self.parse_params(where, m.group(2)), 0, 0, False, where)

    def parse_call(self, filename, line, text):
        m = re.fullmatch(r"\s*([A-Za-z_][A-Za-z0-9_]*)\((.*)\)\s*", text)
        if not m:
            raise GlyphError(f"{filename}:{line}: expected NAME(arguments)")
        args = [a.strip() for a in self.split_args(m.group(2))] if m.group(2).strip() else []
        return m.group(1), args

    @staticmethod
    def split_args(text):
        parts, depth, current = [], 0, ""
        for ch in text:
            if ch in "({":
                depth += 1
            elif ch in ")}":
                depth -= 1
            if ch == "," and depth == 0:
                parts.append(current)
                current = ""
            else:
                current += ch
        parts.append(current)
        return parts

    def call_code(self, filename, line, target, args, compiler=None):
        if target in self.bodies:
            callee = self.bodies[target]
        elif target in self.methods:
            callee = self.methods[target]
        else:
            raise GlyphError(f"{filename}:{line}: unknown drawing '{target}'")
        if len(args) != len(callee.params):
            raise GlyphError(f"{filename}:{line}: {target} takes {len(callee.params)} arguments, given {len(args)}")
        cpp_args = []
        for arg, (label, kind) in zip(args, callee.params):
            if kind == "float":
                if compiler:
                    cpp_args.append(compiler.num(line, arg)[0])
                else:
                    try:
                        cpp_args.append(number_text(float(arg)))
                    except ValueError:
                        raise GlyphError(f"{filename}:{line}: argument '{label}' must be a number, found '{arg}'")
            elif kind == "color":
                if arg in PALETTE:
                    cpp_args.append(f"StyleKit::{arg}()")
                elif arg in SYSTEM_COLORS:
                    cpp_args.append(f"SystemColor::{arg}")
                elif compiler and arg in compiler.params and compiler.params[arg] == "color":
                    cpp_args.append(arg)
                else:
                    raise GlyphError(f"{filename}:{line}: unknown colour '{arg}'")
            elif kind == "string":
                if arg.startswith('"'):
                    cpp_args.append(f"QStringLiteral({arg})")
                elif compiler and arg in compiler.params and compiler.params[arg] == "string":
                    cpp_args.append(arg)
                else:
                    raise GlyphError(f"{filename}:{line}: argument '{label}' must be a string")
            else:
                if arg in ("true", "false"):
                    cpp_args.append(arg)
                elif compiler and arg in compiler.params and compiler.params[arg] == "bool":
                    cpp_args.append(arg)
                else:
                    raise GlyphError(f"{filename}:{line}: argument '{label}' must be true or false")
        return f"StyleKit::{callee.draw_name}(" + ", ".join(cpp_args) + ")"

    def read_family(self, path):
        family = os.path.splitext(os.path.basename(path))[0]
        out = []
        with open(path, encoding="utf-8") as f:
            lines = f.readlines()
        i = 0
        pending_bodies = []
        while i < len(lines):
            number = i + 1
            where = f"{path}:{number}"
            tokens = tokenize(lines[i], where)
            i += 1
            if not tokens:
                continue
            head = tokens[0]
            if head == "glyph" and "=" in tokens:
                text = " ".join(tokens[1:])
                name, _, call = text.partition("=")
                method = self.lookup(where, name.strip())
                if method.body is not None:
                    self.err(where, f"'{method.name}' has two bodies")
                target, args = self.parse_call(path, number, call.strip())
                if method.params:
                    self.err(where, "only parameterless glyphs forward with constants")
                method.body = [f"    {self.call_code(path, number, target, args)};"]
                method.family = family
                continue
            if head == "shape":
                if len(tokens) != 2 or tokens[1] in self.shapes:
                    self.err(where, "shape NAME, defined once")
                commands = []
                while i < len(lines):
                    number = i + 1
                    shape_tokens = tokenize(lines[i], f"{path}:{number}")
                    i += 1
                    if not shape_tokens:
                        continue
                    if shape_tokens == ["end"]:
                        break
                    if shape_tokens[0] == "use" or shape_tokens[0] == "extent":
                        self.err(f"{path}:{number}", "a shape holds path commands only")
                    commands.append((number, shape_tokens))
                else:
                    self.err(where, f"shape '{tokens[1]}' has no end")
                self.shapes[tokens[1]] = commands
                continue
            if head in ("glyph", "body"):
                if head == "glyph":
                    if len(tokens) != 2:
                        self.err(where, "glyph NAME (arguments come from the catalogue)")
                    method = self.lookup(where, tokens[1])
                    if method.body is not None:
                        self.err(where, f"'{method.name}' has two bodies")
                else:
                    m = re.fullmatch(r"body\s+([a-z][A-Za-z0-9_]*Body)\(([^)]*)\)", " ".join(tokens))
                    if not m:
                        self.err(where, "body NAMEBody(label: kind, …)")
                    method = self.bodies[m.group(1)]
                    if method.body is not None:
                        self.err(where, f"'{m.group(1)}' is defined twice")
                compiler = BodyCompiler(self, path, method, method.params, head)
                closed = False
                while i < len(lines):
                    number = i + 1
                    tokens = tokenize(lines[i], f"{path}:{number}")
                    i += 1
                    if not tokens:
                        continue
                    if compiler.statement(number, tokens) == "end-body":
                        closed = True
                        break
                if not closed:
                    self.err(where, f"'{method.name}' has no end")
                compiler.finish(number)
                method.body = ["    GraphicsContext *const context = GraphicsContext::current();",
                               "    if (!context)", "        return;",
                               "    [[maybe_unused]] GraphicsContext &c = *context;"] + \
                              [f"    (void){label};" for label, _ in method.params] + compiler.out
                method.family = family
                continue
            self.err(where, f"unknown statement '{head}' (expected glyph or body)")
        self.family_output[family] = path

    # --- output -----------------------------------------------------------------------
    @staticmethod
    def signature(method, qualified):
        params = ", ".join(f"{KINDS[k]}{'' if KINDS[k].endswith('&') else ' '}{label}" for label, k in method.params)
        prefix = "StyleKit::" if qualified else "static "
        return f"void {prefix}{method.draw_name}({params})"

    def image_signature(self, method, qualified):
        params = ", ".join(f"{KINDS[k]}{'' if KINDS[k].endswith('&') else ' '}{label}" for label, k in method.params)
        prefix = "StyleKit::" if qualified else "static "
        return f"ImagePtr {prefix}imageOf{capitalised(method.name)}({params})"

    def write(self, outdir):
        os.makedirs(os.path.join(outdir, "StyleKit"), exist_ok=True)
        images = [self.methods[n] for n in self.order if self.methods[n].is_image]
        methods = [self.methods[n] for n in self.order]

        members = ["// Generated from the glyph data files; do not edit.", "// Draw methods."]
        for m in methods:
            members.append(self.signature(m, False) + ";")
        members.append("// Shared drawing bodies.")
        for b in self.bodies.values():
            members.append(self.signature(b, False) + ";")
        members.append("// Image members: cached images for the names, new images for methods with arguments.")
        for m in methods:
            members.append(self.image_signature(m, False) + ";")
        self.write_if_changed(os.path.join(outdir, "StyleKit", "StyleKitMembers.inc"), members)

        values = ["// Generated from the glyph data files; do not edit."]
        values += [f"{m.name}," for m in images]
        self.write_if_changed(os.path.join(outdir, "StyleKit", "StyleKitImageValues.inc"), values)

        cat = ["// Generated from the glyph data files; do not edit.",
               '#include "StyleKit/StyleKit.h"', '#include "StyleKit/StyleKitImage.h"',
               '#include "StyleKit/StyleKitCatalogueData.h"', "",
               "namespace ondrix {", ""]
        # blank bodies
        blank = [m for m in methods if m.body is None]
        cat.append("// Glyphs not drawn yet: blank images.")
        for m in blank:
            unused = "".join(f" (void){label};" for label, _ in m.params)
            cat.append(self.signature(m, True) + " {" + unused + " }")
        cat.append("")
        # image members
        for m in methods:
            size = f"QSizeF({number_text(m.width)}, {number_text(m.height)})"
            flipped = "true" if m.flipped else "false"
            if not m.params:
                cat.append(self.image_signature(m, True) + " {")
                cat.append(f"    static const ImagePtr slot = Image::withSize({size}, {flipped}, [](const QRectF &) {{")
                cat.append(f"        StyleKit::{m.draw_name}();")
                cat.append("        return true;")
                cat.append("    });")
                cat.append("    return slot;")
                cat.append("}")
            else:
                captures = ", ".join(label for label, _ in m.params)
                cat.append(self.image_signature(m, True) + " {")
                cat.append(f"    return Image::withSize({size}, {flipped}, [{captures}](const QRectF &) {{")
                if m.image_origin:
                    cat.append("        if (GraphicsContext *context = GraphicsContext::current())")
                    cat.append(f"            context->translate({number_text(m.image_origin[0])}, {number_text(m.image_origin[1])});")
                cat.append(f"        StyleKit::{m.draw_name}({captures});")
                cat.append("        return true;")
                cat.append("    });")
                cat.append("}")
        cat.append("")
        # message invokers
        for idx, m in enumerate(methods):
            cat.append(f"static void invoke{idx}([[maybe_unused]] const MessageArguments &a) {{")
            args = []
            for j, (_, kind) in enumerate(m.params):
                args.append(f"argument{ARG_KINDS[kind]}(a, {j})")
            cat.append(f"    StyleKit::{m.draw_name}({', '.join(args)});")
            cat.append("}")
            cat.append(f"static ImagePtr image{idx}([[maybe_unused]] const MessageArguments &a) {{")
            cat.append(f"    return StyleKit::imageOf{capitalised(m.name)}({', '.join(args)});")
            cat.append("}")
        cat.append("")
        cat.append("const std::vector<StyleKitMethodEntry> &styleKitMethodEntries() {")
        cat.append("    static const std::vector<StyleKitMethodEntry> entries = {")
        image_index = {m.name: i for i, m in enumerate(images)}
        for idx, m in enumerate(methods):
            kinds = "".join({"float": "f", "color": "c", "string": "s", "bool": "b"}[k] for _, k in m.params)
            labels = ",".join(label for label, _ in m.params)
            img = image_index.get(m.name, -1)
            cat.append(f"        {{{cpp_string(m.name)}, {cpp_string(m.message_name)}, {cpp_string(m.image_message_name)}, "
                       f"{cpp_string(kinds)}, {cpp_string(labels)}, {number_text(m.width)}, {number_text(m.height)}, "
                       f"{'true' if m.body is not None else 'false'}, {cpp_string(m.family or '')}, {img}, "
                       f"invoke{idx}, image{idx}, "
                       f"{number_text(m.image_origin[0]) if m.image_origin else '0'}, "
                       f"{number_text(m.image_origin[1]) if m.image_origin else '0'}}},")
        cat.append("    };")
        cat.append("    return entries;")
        cat.append("}")
        cat.append("")
        cat.append("const StyleKitImageTable &styleKitImageTable() {")
        cat.append("    static const StyleKitImageTable table = {")
        cat.append("        {" + ", ".join(cpp_string(m.name) for m in images) + "},")
        cat.append("        {" + ", ".join(number_text(m.width) for m in images) + "},")
        cat.append("        {" + ", ".join(number_text(m.height) for m in images) + "},")
        cat.append("        {" + ", ".join(f"&StyleKit::{m.draw_name}" for m in images) + "},")
        cat.append("    };")
        cat.append("    return table;")
        cat.append("}")
        cat.append("")
        cat.append("} // namespace ondrix")
        self.write_if_changed(os.path.join(outdir, "StyleKitCatalogue.cpp"), cat)

        for family in self.family_output:
            lines = ["// Generated from the glyph data files; do not edit.",
                     '#include "StyleKit/StyleKit.h"', '#include "StyleKit/Graphics/ColorOperations.h"',
                     '#include "StyleKit/Graphics/GraphicsContext.h"', "", "#include <cmath>", "",
                     "namespace ondrix {", ""]
            for m in list(self.bodies.values()) + methods:
                if m.family == family and m.body is not None:
                    lines.append(self.signature(m, True))
                    lines.append("{")
                    lines.extend(m.body)
                    lines.append("}")
                    lines.append("")
            lines.append("} // namespace ondrix")
            self.write_if_changed(os.path.join(outdir, f"Glyphs{family}.cpp"), lines)

        counts = {}
        for m in methods:
            counts.setdefault(m.family or "(blank)", 0)
            counts[m.family or "(blank)"] += 1
        drawn = sum(1 for m in methods if m.body is not None)
        print(f"StyleKit: {len(images)} images, {len(methods)} draw methods, {drawn} drawn, "
              f"{len(methods) - drawn} blank", file=sys.stderr)

    @staticmethod
    def write_if_changed(path, lines):
        text = "\n".join(lines) + "\n"
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                if f.read() == text:
                    return
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("--check-only", action="store_true")
    parser.add_argument("files", nargs="+")
    options = parser.parse_args()
    generator = Generator()
    try:
        catalogue = [f for f in options.files if os.path.basename(f) == "Catalogue.glyphs"]
        if len(catalogue) != 1:
            raise GlyphError("exactly one Catalogue.glyphs is needed")
        generator.read_catalogue(catalogue[0])
        families = [f for f in options.files if f not in catalogue]
        # Shared bodies may be used before their file is read: declare them first.
        for path in families:
            generator.declare_bodies(path)
        for path in families:
            generator.read_family(path)
        # every family output file must exist even when empty
        for path in families:
            generator.family_output.setdefault(os.path.splitext(os.path.basename(path))[0], path)
        if not options.check_only:
            generator.write(options.output)
    except GlyphError as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
