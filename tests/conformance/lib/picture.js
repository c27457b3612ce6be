'use strict';
// Reads the demo picture back from decoded RGBA pixels: the colour of each
// bar, the frame number the bottom band spells and the mean brightness.
// Used by the test page (canvas pixels) and by Node (the screenshot).
(function share(factory) {
  if (typeof module === 'object' && module.exports) module.exports = factory();
  else window.conformancePicture = factory();
}(() => {
  const SAMPLE_RADIUS = 2;
  const CELL_THRESHOLD = 128;

  function luma(rgb) {
    return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
  }

  // Mean colour of the small square around (x, y).
  function sample(pixels, width, height, x, y) {
    const sum = [0, 0, 0];
    let count = 0;
    for (let dy = -SAMPLE_RADIUS; dy <= SAMPLE_RADIUS; dy += 1) {
      for (let dx = -SAMPLE_RADIUS; dx <= SAMPLE_RADIUS; dx += 1) {
        const px = Math.min(width - 1, Math.max(0, Math.round(x + dx)));
        const py = Math.min(height - 1, Math.max(0, Math.round(y + dy)));
        const at = (py * width + px) * 4;
        for (let c = 0; c < 3; c += 1) sum[c] += pixels[at + c];
        count += 1;
      }
    }
    return sum.map((s) => Math.round(s / count));
  }

  function meanLuma(pixels, width, height) {
    let total = 0;
    for (let at = 0; at < pixels.length; at += 4) {
      total += luma([pixels[at], pixels[at + 1], pixels[at + 2]]);
    }
    return Math.round(total / (width * height));
  }

  // layout: the manifest's "picture" entry; without one only the
  // brightness is measured.
  function analyse(pixels, width, height, layout) {
    if (!layout) return { meanLuma: meanLuma(pixels, width, height) };
    const barsY = (height * layout.bars_end) / 2;
    const bars = layout.bar_colours.map((_, i) => sample(pixels, width, height,
      ((i + 0.5) * width) / layout.bar_colours.length, barsY));
    const codeY = height * ((layout.code_begin + 1) / 2);
    let code = 0;
    for (let bit = 0; bit < layout.code_bits; bit += 1) {
      const cell = sample(pixels, width, height, ((bit + 0.5) * width) / layout.code_bits, codeY);
      code = code * 2 + (luma(cell) > CELL_THRESHOLD ? 1 : 0);
    }
    return { bars, code, meanLuma: meanLuma(pixels, width, height) };
  }

  return { analyse, luma };
}));
