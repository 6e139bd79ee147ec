// Colours of entities and layers: by layer, by block, an index of the 255-colour palette,
// or a true colour (24-bit RGB, group 420).
#pragma once

#include <cstdint>

namespace platform::cad {

inline constexpr int kColorByBlock = 0;
inline constexpr int kColorByLayer = 256;

class Color {
 public:
  enum class Method { kByLayer, kByBlock, kIndex, kTrueColor };

  static Color by_layer() { return Color(Method::kByLayer, kColorByLayer, 0); }
  static Color by_block() { return Color(Method::kByBlock, kColorByBlock, 0); }
  // 1-255; 0 and 256 give by block and by layer.
  static Color from_index(int index);
  static Color from_rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // The value of group 420: 0x00RRGGBB.
  static Color from_true_color_value(std::int64_t value);

  Method method() const { return method_; }
  bool is_by_layer() const { return method_ == Method::kByLayer; }
  bool is_by_block() const { return method_ == Method::kByBlock; }
  // The palette index (0 by block, 256 by layer); for a true colour the index stored beside it.
  int color_index() const { return index_; }
  std::uint32_t rgb() const { return rgb_; }
  std::uint8_t red() const { return static_cast<std::uint8_t>(rgb_ >> 16); }
  std::uint8_t green() const { return static_cast<std::uint8_t>(rgb_ >> 8); }
  std::uint8_t blue() const { return static_cast<std::uint8_t>(rgb_); }

  // Colours are equal when method and value are: an index colour is never equal to a true
  // colour of the same look.
  bool operator==(const Color& o) const {
    return method_ == o.method_ &&
           (method_ == Method::kTrueColor ? rgb_ == o.rgb_ : index_ == o.index_);
  }

  // Used when a true colour is read with the index AutoCAD stores beside it.
  Color with_index(int index) const {
    Color c = *this;
    c.index_ = index;
    return c;
  }

 private:
  Color(Method method, int index, std::uint32_t rgb) : method_(method), index_(index), rgb_(rgb) {}
  Method method_;
  int index_;
  std::uint32_t rgb_;
};

inline Color Color::from_index(int index) {
  if (index == kColorByBlock)
    return by_block();
  if (index <= 0 || index >= kColorByLayer)
    return by_layer();
  return Color(Method::kIndex, index, 0);
}

inline Color Color::from_rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return Color(Method::kTrueColor, 7,
               (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | std::uint32_t{blue});
}

inline Color Color::from_true_color_value(std::int64_t value) {
  auto v = static_cast<std::uint32_t>(value) & 0xFFFFFFu;
  return from_rgb(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                  static_cast<std::uint8_t>(v));
}

}  // namespace platform::cad
