#!/usr/bin/python3
"""Writes the test drawings of construction lines, meshes, helices, images,
wipeouts, multilines and polylines with widths into a folder.

entities_rays.dxf: limits 0,0-100,100 with a red frame on them; a blue XLINE
along y = 70, a magenta XLINE along x = 80, a green RAY from 60,30 along +x.

entities_widths.dxf: limits 0,0-200,100, red frame. Blue LWPOLYLINE arrow:
no width from 10,70 to 100,70, then from width 20 to 0 up to 160,70. Green
2D POLYLINE 10,30 60,30 110,30 whose default widths taper each segment from
0 to 10. Magenta LWPOLYLINE half circle from 140,30 to 180,30 around 160,30
(bulge 1, below the chord), width 0 to 8. Cyan LWPOLYLINE under extrusion
-Z from world 190,80 (width 6) to 170,80 (width 0). Yellow LWPOLYLINE
turning left at 140,85 (widths 2 to 4, then 4 to 2).

entities_meshes.dxf: limits 0,0-200,100, red frame; a magenta open polygon mesh of 3 x 4 vertices at
(10 + 10 j, 10 + 10 i), a yellow cone (2 x 6, closed in N) round 60,70, a
green polyface square 100,10-120,30 of two triangles whose shared diagonal is
invisible, a blue MESH pyramid over the square 140,10-180,50 with its apex
above 160,30.

entities_helix.dxf: a HELIX of radius 20, 3 turns, axis through 50,50.

entities_images.dxf: limits 0,0-200,100, red frame; a blue band (width 10)
along y = 50 and a WIPEOUT over 80,30-120,70 drawn after it; a green IMAGE
of 640 x 480 pixels on 20,5-60,35; a cyan IMAGE clipped to a triangle.
entities_images.txt: "frame HANDLE x y ..." per image, its clip path as
ezdxf computes it in world coordinates.

entities_mline.dxf: open, closed and top-justified MLINEs of the standard
style. entities_mline.txt: "line COLOUR x1 y1 x2 y2" per line ezdxf's
multiline renderer makes of each (the multilines differ in colour).
"""
import sys
from pathlib import Path

import ezdxf
from ezdxf.render import mline as mline_render
from ezdxf.render.mesh import MeshBuilder


def new(limmax):
    doc = ezdxf.new("R2018", setup=True)
    doc.modelspace().dxf_layout.dxf.limmin = (0, 0)
    doc.modelspace().dxf_layout.dxf.limmax = limmax
    return doc


def frame(msp, w, h):
    msp.add_lwpolyline([(0, 0), (w, 0), (w, h), (0, h)], close=True, dxfattribs={"color": 1})


def rays(folder):
    doc = new((100, 100))
    msp = doc.modelspace()
    frame(msp, 100, 100)
    msp.add_xline((25, 70), (1, 0), dxfattribs={"color": 5})
    msp.add_xline((80, 10), (0, 1), dxfattribs={"color": 6})
    msp.add_ray((60, 30), (1, 0), dxfattribs={"color": 3})
    doc.saveas(folder / "entities_rays.dxf")


def widths(folder):
    doc = new((200, 100))
    msp = doc.modelspace()
    frame(msp, 200, 100)
    msp.add_lwpolyline([(10, 70, 0, 0), (100, 70, 20, 0), (160, 70, 0, 0)], format="xyse",
                       dxfattribs={"color": 5})
    msp.add_polyline2d([(10, 30), (60, 30), (110, 30)],
                       dxfattribs={"color": 3, "default_start_width": 0, "default_end_width": 10})
    msp.add_lwpolyline([(140, 30, 0, 8, 1), (180, 30, 0, 0, 0)], format="xyseb", dxfattribs={"color": 6})
    msp.add_lwpolyline([(120, 85, 2, 4), (140, 85, 4, 2), (140, 95, 0, 0)], format="xyse", dxfattribs={"color": 2})
    # Seen from below: OCS x -190..-170 is world x 190..170.
    msp.add_lwpolyline([(-190, 80, 6, 0), (-170, 80, 0, 0)], format="xyse",
                       dxfattribs={"color": 4, "extrusion": (0, 0, -1)})
    doc.saveas(folder / "entities_widths.dxf")


def meshes(folder):
    doc = new((200, 100))
    msp = doc.modelspace()
    frame(msp, 200, 100)
    grid = msp.add_polymesh((3, 4), dxfattribs={"color": 6})
    for i in range(3):
        for j in range(4):
            grid.set_mesh_vertex((i, j), (10 + 10 * j, 10 + 10 * i, (i * j) % 3))
    import math
    cone = msp.add_polymesh((2, 6), dxfattribs={"color": 2, "n_close": True})
    for i, (r, z) in enumerate(((10, 0), (5, 8))):
        for j in range(6):
            a = j * math.pi / 3
            cone.set_mesh_vertex((i, j), (60 + r * math.cos(a), 70 + r * math.sin(a), z))
    face = msp.add_polyface(dxfattribs={"color": 3})
    face.append_faces([[(100, 10, 0), (120, 10, 0), (120, 30, 0)], [(120, 30, 0), (100, 30, 0), (100, 10, 0)]])
    face.optimize()
    # Hide the diagonal: in each face, the edge from its third corner back to its first.
    for record in face.vertices:
        if not record.is_poly_face_mesh_vertex:
            record.dxf.vtx2 = -abs(record.dxf.vtx2)
    pyramid = MeshBuilder()
    base = [(140, 10, 0), (180, 10, 0), (180, 50, 0), (140, 50, 0)]
    apex = (160, 30, 20)
    pyramid.add_face(base)
    for k in range(4):
        pyramid.add_face([base[k], base[(k + 1) % 4], apex])
    mesh = msp.add_mesh(dxfattribs={"color": 5})
    with mesh.edit_data() as data:
        merged = pyramid.optimize_vertices()
        data.vertices = list(merged.vertices)
        data.faces = list(merged.faces)
    doc.saveas(folder / "entities_meshes.dxf")


def helix(folder):
    doc = new((100, 100))
    msp = doc.modelspace()
    h = msp.add_helix(radius=20, pitch=5, turns=3, dxfattribs={"color": 5})
    h.translate(50, 50, 0)
    doc.saveas(folder / "entities_helix.dxf")


def images(folder):
    doc = new((200, 100))
    msp = doc.modelspace()
    frame(msp, 200, 100)
    msp.add_lwpolyline([(10, 50), (190, 50)], dxfattribs={"color": 5, "const_width": 10})
    msp.add_wipeout([(80, 30), (120, 30), (120, 70), (80, 70)])
    picture = doc.add_image_def(filename="photo.png", size_in_pixel=(640, 480))
    plain = msp.add_image(picture, insert=(20, 5), size_in_units=(40, 30), dxfattribs={"color": 3})
    clipped = msp.add_image(picture, insert=(140, 60), size_in_units=(40, 30), dxfattribs={"color": 4})
    clipped.set_boundary_path([(0, 479.5), (639.5, 479.5), (320, 0)])
    with open(folder / "entities_images.txt", "w") as out:
        for image in (plain, clipped):
            path = image.boundary_path_wcs()
            out.write(f"frame {image.dxf.handle} " + " ".join(f"{p.x:.9f} {p.y:.9f}" for p in path) + "\n")
    doc.saveas(folder / "entities_images.dxf")


def mlines(folder):
    doc = new((200, 100))
    msp = doc.modelspace()
    made = [
        msp.add_mline([(10, 10), (60, 10), (60, 40), (90, 60)], dxfattribs={"scale_factor": 6, "color": 5}),
        msp.add_mline([(110, 10), (150, 10), (130, 40)], close=True, dxfattribs={"scale_factor": 4, "color": 3}),
        msp.add_mline([(10, 80), (80, 90)], dxfattribs={"scale_factor": 10, "justification": 0, "color": 1}),
    ]
    with open(folder / "entities_mline.txt", "w") as out:
        for m in made:
            for line in mline_render.virtual_entities(m):
                if line.dxftype() == "LINE":
                    s, e = line.dxf.start, line.dxf.end
                    out.write(f"line {m.dxf.color} {s.x:.9f} {s.y:.9f} {e.x:.9f} {e.y:.9f}\n")
    doc.saveas(folder / "entities_mline.dxf")


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    rays(folder)
    widths(folder)
    meshes(folder)
    helix(folder)
    images(folder)
    mlines(folder)


if __name__ == "__main__":
    main()
