#pragma once

#include <map>
#include <string_view>

// Where the window puts each frame (in the window) and each control (in its frame), as
// "x,y widthxheight", by test_layout's setting, Qt's version and the families the window's
// texts resolve to: the fonts and the style that the setting gives on that release (Debian
// 12's Qt 6.4, Debian 13's Qt 6.8, and Qt 6.8 under Wine with Qt's Windows 10 and 11 styles).
// A setting with no row here (other fonts, another Qt) is reported, with its geometry, as
// skipped. unscaled-dpi-144 asks for more than the window holds: its row shows what gives way
// first (every padding and gap, then the button strip, placed last).
inline const std::map<std::string_view, std::string_view> pinned_geometry = {
    {"scale-1 Qt 6.4 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x195), from_down (0,195 300x92), from_btn (0,287 300x42), "
     "check1 (7,21 165x25), check2 (7,47 162x25), check3 (7,72 139x25), "
     "check4 (7,97 73x27), entry (7,124 286x31), ib1 (7,162 60x18), "
     "sp (118,155 64x32), entry_ps (5,20 290x40), btnp (5,60 80x27), "
     "btn1 (85,60 80x27), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"scale-1.25 Qt 6.4 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x195), from_down (0,195 300x92), from_btn (0,287 300x42), "
     "check1 (7,21 165x25), check2 (7,47 162x25), check3 (7,72 139x25), "
     "check4 (7,97 73x27), entry (7,124 286x31), ib1 (7,162 60x18), "
     "sp (118,155 64x32), entry_ps (5,20 290x40), btnp (5,60 80x27), "
     "btn1 (85,60 80x27), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"scale-1.5 Qt 6.4 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x195), from_down (0,195 300x92), from_btn (0,287 300x42), "
     "check1 (7,21 165x25), check2 (7,47 162x25), check3 (7,72 139x25), "
     "check4 (7,97 73x27), entry (7,124 286x31), ib1 (7,162 60x18), "
     "sp (118,155 64x32), entry_ps (5,20 290x40), btnp (5,60 80x27), "
     "btn1 (85,60 80x27), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"scale-2 Qt 6.4 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x195), from_down (0,195 300x92), from_btn (0,287 300x42), "
     "check1 (7,21 165x25), check2 (7,47 162x25), check3 (7,72 139x25), "
     "check4 (7,97 73x27), entry (7,124 286x31), ib1 (7,162 60x18), "
     "sp (118,155 64x32), entry_ps (5,20 290x40), btnp (5,60 80x27), "
     "btn1 (85,60 80x27), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"dpi-120 Qt 6.4 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x195), from_down (0,195 300x92), from_btn (0,287 300x42), "
     "check1 (7,21 165x25), check2 (7,47 162x25), check3 (7,72 139x25), "
     "check4 (7,97 73x27), entry (7,124 286x31), ib1 (7,162 60x18), "
     "sp (118,155 64x32), entry_ps (5,20 290x40), btnp (5,60 80x27), "
     "btn1 (85,60 80x27), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"dpi-144 Qt 6.4 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x195), from_down (0,195 300x92), from_btn (0,287 300x42), "
     "check1 (7,21 165x25), check2 (7,47 162x25), check3 (7,72 139x25), "
     "check4 (7,97 73x27), entry (7,124 286x31), ib1 (7,162 60x18), "
     "sp (118,155 64x32), entry_ps (5,20 290x40), btnp (5,60 80x27), "
     "btn1 (85,60 80x27), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"unscaled-dpi-144 Qt 6.4 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x209), from_down (0,209 300x108), from_btn (0,317 300x12), "
     "check1 (5,26 235x28), check2 (5,54 230x28), check3 (5,82 196x28), "
     "check4 (5,110 97x28), entry (5,138 290x32), ib1 (5,174 88x26), "
     "sp (108,170 84x34), entry_ps (5,26 290x43), btnp (5,69 96x34), "
     "btn1 (101,69 96x34), btn2 (5,5 255x2), btn3 (260,5 35x2)"},
    {"fonts-noto Qt 6.4 (DejaVu Math TeX Gyre, Noto Sans CJK SC)",
     "from_p (0,0 300x189), from_down (0,189 300x93), from_btn (0,282 300x47), "
     "check1 (5,24 165x28), check2 (5,53 162x28), check3 (5,81 139x28), "
     "check4 (5,109 73x28), entry (5,137 290x23), ib1 (5,161 60x22), "
     "sp (113,160 74x24), entry_ps (5,21 290x37), btnp (5,58 80x30), "
     "btn1 (85,58 80x30), btn2 (5,5 165x37), btn3 (170,5 125x37)"},
    {"fonts-wqy Qt 6.4 (DejaVu Math TeX Gyre, WenQuanYi Micro Hei)",
     "from_p (0,0 300x191), from_down (0,191 300x96), from_btn (0,287 300x42), "
     "check1 (5,21 163x25), check2 (5,47 161x25), check3 (5,72 139x25), "
     "check4 (5,97 73x27), entry (5,124 290x29), ib1 (5,159 60x18), "
     "sp (113,153 74x30), entry_ps (5,20 290x40), btnp (5,60 80x31), "
     "btn1 (85,60 80x31), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"fonts-ukai Qt 6.4 (AR PL UKai CN, DejaVu Math TeX Gyre)",
     "from_p (0,0 300x192), from_down (0,192 300x93), from_btn (0,285 300x44), "
     "check1 (7,18 172x25), check2 (7,44 167x25), check3 (7,69 145x25), "
     "check4 (7,94 73x27), entry (7,121 286x31), ib1 (7,159 60x18), "
     "sp (118,152 64x32), entry_ps (5,17 290x36), btnp (5,53 80x32), "
     "btn1 (85,53 80x32), btn2 (5,7 195x32), btn3 (200,7 95x32)"},
    {"fonts-wqy-scale-1.5 Qt 6.4 (DejaVu Math TeX Gyre, WenQuanYi Micro Hei)",
     "from_p (0,0 300x191), from_down (0,191 300x96), from_btn (0,287 300x42), "
     "check1 (5,21 165x25), check2 (5,47 162x25), check3 (5,72 139x25), "
     "check4 (5,97 73x27), entry (5,124 290x29), ib1 (5,159 60x18), "
     "sp (113,153 74x30), entry_ps (5,20 290x40), btnp (5,60 80x31), "
     "btn1 (85,60 80x31), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"scale-1 Qt 6.8 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x198), from_down (0,198 300x89), from_btn (0,287 300x42), "
     "check1 (7,21 165x25), check2 (7,47 162x25), check3 (7,72 139x25), "
     "check4 (7,97 73x27), entry (7,124 286x31), ib1 (7,163 60x18), "
     "sp (115,155 70x35), entry_ps (5,20 290x38), btnp (5,58 80x26), "
     "btn1 (85,58 80x26), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"scale-1.25 Qt 6.8 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x198), from_down (0,198 300x89), from_btn (0,287 300x42), "
     "check1 (7,21 165x25), check2 (7,47 162x25), check3 (7,72 139x25), "
     "check4 (7,97 73x27), entry (7,124 286x31), ib1 (7,163 60x18), "
     "sp (115,155 70x35), entry_ps (5,20 290x38), btnp (5,58 80x26), "
     "btn1 (85,58 80x26), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"scale-1.5 Qt 6.8 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x198), from_down (0,198 300x89), from_btn (0,287 300x42), "
     "check1 (7,21 165x25), check2 (7,47 162x25), check3 (7,72 139x25), "
     "check4 (7,97 73x27), entry (7,124 286x31), ib1 (7,163 60x18), "
     "sp (115,155 70x35), entry_ps (5,20 290x38), btnp (5,58 80x26), "
     "btn1 (85,58 80x26), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"scale-2 Qt 6.8 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x198), from_down (0,198 300x89), from_btn (0,287 300x42), "
     "check1 (7,21 165x25), check2 (7,47 162x25), check3 (7,72 139x25), "
     "check4 (7,97 73x27), entry (7,124 286x31), ib1 (7,163 60x18), "
     "sp (115,155 70x35), entry_ps (5,20 290x38), btnp (5,58 80x26), "
     "btn1 (85,58 80x26), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"dpi-120 Qt 6.8 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x198), from_down (0,198 300x89), from_btn (0,287 300x42), "
     "check1 (7,21 165x25), check2 (7,47 162x25), check3 (7,72 139x25), "
     "check4 (7,97 73x27), entry (7,124 286x31), ib1 (7,163 60x18), "
     "sp (115,155 70x35), entry_ps (5,20 290x38), btnp (5,58 80x26), "
     "btn1 (85,58 80x26), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"dpi-144 Qt 6.8 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x198), from_down (0,198 300x89), from_btn (0,287 300x42), "
     "check1 (7,21 165x25), check2 (7,47 162x25), check3 (7,72 139x25), "
     "check4 (7,97 73x27), entry (7,124 286x31), ib1 (7,163 60x18), "
     "sp (115,155 70x35), entry_ps (5,20 290x38), btnp (5,58 80x26), "
     "btn1 (85,58 80x26), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"unscaled-dpi-144 Qt 6.8 (AR PL UKai CN, DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x212), from_down (0,212 300x108), from_btn (0,320 300x9), "
     "check1 (5,26 235x28), check2 (5,54 230x28), check3 (5,82 196x28), "
     "check4 (5,110 97x28), entry (5,138 290x32), ib1 (5,175 88x26), "
     "sp (102,170 96x37), entry_ps (5,26 290x43), btnp (5,69 96x34), "
     "btn1 (101,69 96x34), btn2 (5,5 255x0), btn3 (260,5 35x0)"},
    {"fonts-noto Qt 6.8 (DejaVu Sans, Noto Sans CJK SC)",
     "from_p (0,0 300x190), from_down (0,190 300x92), from_btn (0,282 300x47), "
     "check1 (5,24 165x27), check2 (5,52 162x27), check3 (5,79 139x27), "
     "check4 (5,106 73x23), entry (5,129 290x26), ib1 (5,159 60x21), "
     "sp (110,155 80x30), entry_ps (5,21 290x37), btnp (5,58 80x29), "
     "btn1 (85,58 80x29), btn2 (5,5 165x37), btn3 (170,5 125x37)"},
    {"fonts-wqy Qt 6.8 (DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x196), from_down (0,196 300x91), from_btn (0,287 300x42), "
     "check1 (5,21 163x24), check2 (5,46 161x24), check3 (5,70 139x24), "
     "check4 (5,94 73x26), entry (5,120 290x32), ib1 (5,161 60x18), "
     "sp (110,152 80x36), entry_ps (5,20 290x40), btnp (5,60 80x26), "
     "btn1 (85,60 80x26), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"fonts-ukai Qt 6.8 (AR PL UKai CN, DejaVu Sans)",
     "from_p (0,0 300x198), from_down (0,198 300x89), from_btn (0,287 300x42), "
     "check1 (7,21 169x25), check2 (7,47 167x25), check3 (7,72 145x25), "
     "check4 (7,97 73x27), entry (7,124 286x31), ib1 (7,163 60x19), "
     "sp (115,155 70x35), entry_ps (5,20 290x37), btnp (5,57 80x27), "
     "btn1 (85,57 80x27), btn2 (5,5 195x32), btn3 (200,5 95x32)"},
    {"fonts-wqy-scale-1.5 Qt 6.8 (DejaVu Sans, WenQuanYi Micro Hei)",
     "from_p (0,0 300x200), from_down (0,200 300x87), from_btn (0,287 300x42), "
     "check1 (5,21 165x25), check2 (5,47 162x25), check3 (5,72 139x25), "
     "check4 (5,97 73x27), entry (5,124 290x32), ib1 (5,165 60x18), "
     "sp (110,156 80x36), entry_ps (5,20 290x36), btnp (5,56 80x26), "
     "btn1 (85,56 80x26), btn2 (5,5 165x32), btn3 (170,5 125x32)"},
    {"windows10_dpi96 Qt 6.8 (AR PL UKai CN, WenQuanYi Micro Hei)",
     "from_p (0,0 300x173), from_down (0,173 300x98), from_btn (0,277 300x52), "
     "check1 (5,21 152x21), check2 (5,43 148x21), check3 (5,64 127x21), "
     "check4 (5,85 67x23), entry (5,108 290x29), ib1 (5,142 60x18), "
     "sp (120,137 60x28), entry_ps (5,20 290x38), btnp (5,58 75x32), "
     "btn1 (80,58 75x32), btn2 (5,10 165x32), btn3 (170,10 125x32)"},
    {"windows10_dpi120 Qt 6.8 (AR PL UKai CN, WenQuanYi Micro Hei)",
     "from_p (0,0 300x172), from_down (0,172 300x97), from_btn (0,277 300x52), "
     "check1 (5,21 151x21), check2 (5,43 149x21), check3 (5,64 127x21), "
     "check4 (5,85 67x23), entry (5,108 290x28), ib1 (5,141 60x18), "
     "sp (120,136 60x28), entry_ps (5,20 290x37), btnp (5,57 75x32), "
     "btn1 (80,57 75x32), btn2 (5,10 165x32), btn3 (170,10 125x32)"},
    {"windows10_dpi144 Qt 6.8 (AR PL UKai CN, WenQuanYi Micro Hei)",
     "from_p (0,0 300x172), from_down (0,172 300x97), from_btn (0,277 300x52), "
     "check1 (5,21 151x21), check2 (5,43 149x21), check3 (5,64 127x21), "
     "check4 (5,85 67x23), entry (5,108 290x28), ib1 (5,141 60x18), "
     "sp (120,136 60x28), entry_ps (5,20 290x37), btnp (5,57 75x32), "
     "btn1 (80,57 75x32), btn2 (5,10 165x32), btn3 (170,10 125x32)"},
    {"windows10_dpi192 Qt 6.8 (AR PL UKai CN, WenQuanYi Micro Hei)",
     "from_p (0,0 300x172), from_down (0,172 300x97), from_btn (0,277 300x52), "
     "check1 (5,21 151x21), check2 (5,43 149x21), check3 (5,64 127x21), "
     "check4 (5,85 67x23), entry (5,108 290x28), ib1 (5,141 60x18), "
     "sp (120,136 60x28), entry_ps (5,20 290x37), btnp (5,57 75x32), "
     "btn1 (80,57 75x32), btn2 (5,10 165x32), btn3 (170,10 125x32)"},
    {"windows10_no_chinese_font Qt 6.8 (DejaVu Math TeX Gyre)",
     "from_p (0,0 300x158), from_down (0,158 300x88), from_btn (0,281 300x48), "
     "check1 (5,18 92x19), check2 (5,38 88x19), check3 (5,57 81x19), "
     "check4 (5,76 39x21), entry (5,97 290x27), ib1 (5,129 20x15), "
     "sp (115,124 70x26), entry_ps (5,17 290x34), btnp (5,51 75x29), "
     "btn1 (80,51 75x29), btn2 (5,10 195x28), btn3 (200,10 95x28)"},
    {"windows11_dpi96 Qt 6.8 (AR PL UKai CN, WenQuanYi Micro Hei)",
     "from_p (0,0 300x175), from_down (0,175 300x98), from_btn (0,277 300x52), "
     "check1 (5,21 155x21), check2 (5,43 151x21), check3 (5,64 130x21), "
     "check4 (5,85 70x23), entry (5,108 290x29), ib1 (5,143 60x18), "
     "sp (103,137 94x30), entry_ps (5,20 290x38), btnp (5,58 75x32), "
     "btn1 (80,58 75x32), btn2 (5,10 165x32), btn3 (170,10 125x32)"},
    {"windows11_dpi120 Qt 6.8 (AR PL UKai CN, WenQuanYi Micro Hei)",
     "from_p (0,0 300x174), from_down (0,174 300x97), from_btn (0,277 300x52), "
     "check1 (5,21 154x21), check2 (5,43 152x21), check3 (5,64 130x21), "
     "check4 (5,85 70x23), entry (5,108 290x28), ib1 (5,142 60x18), "
     "sp (103,136 94x30), entry_ps (5,20 290x37), btnp (5,57 75x32), "
     "btn1 (80,57 75x32), btn2 (5,10 165x32), btn3 (170,10 125x32)"},
    {"windows11_dpi144 Qt 6.8 (AR PL UKai CN, WenQuanYi Micro Hei)",
     "from_p (0,0 300x174), from_down (0,174 300x97), from_btn (0,277 300x52), "
     "check1 (5,21 154x21), check2 (5,43 152x21), check3 (5,64 130x21), "
     "check4 (5,85 70x23), entry (5,108 290x28), ib1 (5,142 60x18), "
     "sp (103,136 94x30), entry_ps (5,20 290x37), btnp (5,57 75x32), "
     "btn1 (80,57 75x32), btn2 (5,10 165x32), btn3 (170,10 125x32)"},
    {"windows11_dpi192 Qt 6.8 (AR PL UKai CN, WenQuanYi Micro Hei)",
     "from_p (0,0 300x174), from_down (0,174 300x97), from_btn (0,277 300x52), "
     "check1 (5,21 154x21), check2 (5,43 152x21), check3 (5,64 130x21), "
     "check4 (5,85 70x23), entry (5,108 290x28), ib1 (5,142 60x18), "
     "sp (103,136 94x30), entry_ps (5,20 290x37), btnp (5,57 75x32), "
     "btn1 (80,57 75x32), btn2 (5,10 165x32), btn3 (170,10 125x32)"},

};
