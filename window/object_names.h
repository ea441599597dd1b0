#pragma once

// The controls' object names. Scripts, assistive tools and the tests find the controls by
// them, so they stay as they are, whatever the code calls the controls.
namespace tovrelin::object_names {

inline constexpr char options_group[] = "from_p";
inline constexpr char uppercase_box[] = "check1";
inline constexpr char lowercase_box[] = "check2";
inline constexpr char digits_box[] = "check3";
inline constexpr char special_box[] = "check4";
inline constexpr char special_field[] = "entry";
inline constexpr char length_label[] = "ib1";
inline constexpr char length_box[] = "sp";
inline constexpr char result_group[] = "from_down";
inline constexpr char password_field[] = "entry_ps";
inline constexpr char generate_button[] = "btnp";
inline constexpr char copy_button[] = "btn1";
inline constexpr char button_strip[] = "from_btn";
inline constexpr char ok_button[] = "btn2";
inline constexpr char cancel_button[] = "btn3";

} // namespace tovrelin::object_names
