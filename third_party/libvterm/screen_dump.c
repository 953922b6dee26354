/* What libvterm's screen makes of a stream, written out so that two builds of
 * the library can be compared cell for cell: the screen set up as the console
 * sets it (UTF-8, damage merged over scrolls, a scrollback), the stream fed in
 * pieces, and after every piece a digest of the screen, the cursor, the lines
 * pushed off the top and the damage and moves reported; after the stream every
 * cell of the screen and of the scrollback, then the same again after the
 * screen is made smaller and then larger (the scrollback giving lines back).
 * Usage: screen_dump ROWS COLS PIECES FILE [ROWS COLS PIECES FILE]...
 *   PIECES: 0 for pieces of 64 KiB, else the stream is cut into pieces of 1 to
 *   PIECES bytes, their sizes going round. Each group of four is a replay of
 *   its own, on a terminal of its own. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vterm.h>

static VTerm *vt;
static VTermScreen *screen;

/* The lines pushed off the top, the last one first given back on popline */
enum { kept_capacity = 2000 };
static VTermScreenCell *kept[kept_capacity];
static int kept_cols[kept_capacity];
static int kept_count;
static unsigned long pushed_total;

/* FNV-1a over everything the library reports */
static uint64_t digest = 1469598103934665603ull;

static void mix(const void *bytes, size_t length)
{
  const unsigned char *p = bytes;
  for(size_t i = 0; i < length; i++) {
    digest ^= p[i];
    digest *= 1099511628211ull;
  }
}

/* A word at a time, for the cells mixed after every piece */
static void mix_word(uint32_t word)
{
  digest ^= word;
  digest *= 1099511628211ull;
}

static void mix_int(int value)
{
  mix_word((uint32_t)value);
}

static void mix_rect(char kind, VTermRect rect)
{
  mix(&kind, 1);
  mix_int(rect.start_row);
  mix_int(rect.end_row);
  mix_int(rect.start_col);
  mix_int(rect.end_col);
}

/* How many of a cell's characters it holds: up to the first 0. The right half
 * of a wide character holds its mark alone: what follows the mark is whatever
 * the cell held before, which vterm_screen_get_cell copies on */
static int chars_held(const VTermScreenCell *cell)
{
  if(cell->chars[0] == (uint32_t)-1)
    return 1;
  int i = 0;
  while(i < VTERM_MAX_CHARS_PER_CELL && cell->chars[i])
    i++;
  return i;
}

/* A cell's meaning as text: its characters, its width, each attribute and both
 * colours as their kinds say */
static int cell_text(const VTermScreenCell *cell, char *out, size_t size)
{
  int n = 0;
  for(int i = 0; i < chars_held(cell); i++)
    n += snprintf(out + n, size - n, "%s%x", i ? "+" : "", (unsigned)cell->chars[i]);
  const VTermColor *colours[2] = { &cell->fg, &cell->bg };
  n += snprintf(out + n, size - n, " w%d b%d u%d i%d k%d r%d s%d f%d d%d h%d", cell->width,
      cell->attrs.bold, cell->attrs.underline, cell->attrs.italic, cell->attrs.blink,
      cell->attrs.reverse, cell->attrs.strike, cell->attrs.font, cell->attrs.dwl,
      cell->attrs.dhl);
  for(int c = 0; c < 2; c++) {
    const VTermColor *colour = colours[c];
    if(VTERM_COLOR_IS_INDEXED(colour))
      n += snprintf(out + n, size - n, " i%d", colour->indexed.idx);
    else
      n += snprintf(out + n, size - n, " #%02x%02x%02x", colour->rgb.red, colour->rgb.green,
          colour->rgb.blue);
    n += snprintf(out + n, size - n, "%s%s", VTERM_COLOR_IS_DEFAULT_FG(colour) ? "F" : "",
        VTERM_COLOR_IS_DEFAULT_BG(colour) ? "B" : "");
  }
  return n;
}

/* A cell into the digest, as cell_text gives it but without the formatting */
static void mix_cell(const VTermScreenCell *cell)
{
  for(int i = 0; i < chars_held(cell); i++)
    mix_word(cell->chars[i]);
  mix_word(0xFFFFFFFEu);
  mix_word((uint32_t)cell->width | (uint32_t)cell->attrs.bold << 8 |
      (uint32_t)cell->attrs.underline << 9 | (uint32_t)cell->attrs.italic << 11 |
      (uint32_t)cell->attrs.blink << 12 | (uint32_t)cell->attrs.reverse << 13 |
      (uint32_t)cell->attrs.strike << 14 | (uint32_t)cell->attrs.font << 15 |
      (uint32_t)cell->attrs.dwl << 19 | (uint32_t)cell->attrs.dhl << 20);
  const VTermColor *colours[2] = { &cell->fg, &cell->bg };
  for(int c = 0; c < 2; c++) {
    const VTermColor *colour = colours[c];
    if(VTERM_COLOR_IS_INDEXED(colour))
      mix_word((uint32_t)colour->type << 24 | colour->indexed.idx);
    else
      mix_word((uint32_t)colour->type << 24 | (uint32_t)colour->rgb.red << 16 |
          (uint32_t)colour->rgb.green << 8 | colour->rgb.blue);
  }
}

static int on_damage(VTermRect rect, void *user)
{
  (void)user;
  mix_rect('d', rect);
  return 1;
}

static int on_moverect(VTermRect dest, VTermRect src, void *user)
{
  (void)user;
  mix_rect('m', dest);
  mix_rect('s', src);
  return 1;
}

static int on_pushline(int cols, const VTermScreenCell *cells, void *user)
{
  (void)user;
  for(int c = 0; c < cols; c++)
    mix_cell(&cells[c]);
  if(kept_count == kept_capacity) {
    free(kept[0]);
    memmove(kept, kept + 1, sizeof kept[0] * (kept_capacity - 1));
    memmove(kept_cols, kept_cols + 1, sizeof kept_cols[0] * (kept_capacity - 1));
    kept_count--;
  }
  kept[kept_count] = malloc(sizeof(VTermScreenCell) * cols);
  memcpy(kept[kept_count], cells, sizeof(VTermScreenCell) * cols);
  kept_cols[kept_count++] = cols;
  pushed_total++;
  return 1;
}

static int on_popline(int cols, VTermScreenCell *cells, void *user)
{
  (void)user;
  if(kept_count == 0)
    return 0;
  VTermScreenCell *line = kept[--kept_count];
  for(int c = 0; c < cols; c++) {
    if(c < kept_cols[kept_count])
      cells[c] = line[c];
    else {
      memset(&cells[c], 0, sizeof cells[c]);
      cells[c].width = 1;
      vterm_color_indexed(&cells[c].fg, 7);
      cells[c].fg.type |= VTERM_COLOR_DEFAULT_FG;
      vterm_color_indexed(&cells[c].bg, 0);
      cells[c].bg.type |= VTERM_COLOR_DEFAULT_BG;
    }
  }
  free(line);
  return 1;
}

static void on_output(const char *bytes, size_t length, void *user)
{
  (void)user;
  mix("o", 1);
  mix(bytes, length);
}

static const VTermScreenCallbacks callbacks = {
  .damage   = on_damage,
  .moverect = on_moverect,
  .sb_pushline = on_pushline,
  .sb_popline  = on_popline,
};

static void mix_screen(void)
{
  int rows, cols;
  vterm_get_size(vt, &rows, &cols);
  VTermPos pos;
  for(pos.row = 0; pos.row < rows; pos.row++)
    for(pos.col = 0; pos.col < cols; pos.col++) {
      VTermScreenCell cell;
      memset(&cell, 0, sizeof cell);
      vterm_screen_get_cell(screen, pos, &cell);
      mix_cell(&cell);
    }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  mix_int(cursor.row);
  mix_int(cursor.col);
}

static void dump(const char *when)
{
  int rows, cols;
  vterm_get_size(vt, &rows, &cols);
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  printf("== %s: %d x %d, cursor %d,%d, %lu lines pushed, %d kept\n", when, rows, cols,
      cursor.row, cursor.col, pushed_total, kept_count);
  char text[256];
  for(int k = 0; k < kept_count; k++)
    for(int c = 0; c < kept_cols[k]; c++) {
      cell_text(&kept[k][c], text, sizeof text);
      printf("kept %d,%d %s\n", k, c, text);
    }
  VTermPos pos;
  for(pos.row = 0; pos.row < rows; pos.row++)
    for(pos.col = 0; pos.col < cols; pos.col++) {
      VTermScreenCell cell;
      memset(&cell, 0, sizeof cell);
      vterm_screen_get_cell(screen, pos, &cell);
      cell_text(&cell, text, sizeof text);
      printf("cell %d,%d %s\n", pos.row, pos.col, text);
    }
}

/* One replay: a fresh terminal of the size given, the stream in its pieces */
static int replay(const char *program, int rows, int cols, int pieces, const char *path)
{
  FILE *file = fopen(path, "rb");
  if(rows < 1 || cols < 1 || pieces < 0 || !file) {
    fprintf(stderr, "%s: bad size or pieces, or %s cannot be read\n", program, path);
    if(file)
      fclose(file);
    return 0;
  }
  static char stream[1 << 22];
  size_t length = fread(stream, 1, sizeof stream, file);
  fclose(file);

  printf("## %s at %d x %d, pieces %d\n", path, rows, cols, pieces);
  digest = 1469598103934665603ull;
  pushed_total = 0;

  vt = vterm_new(rows, cols);
  vterm_set_utf8(vt, 1);
  vterm_output_set_callback(vt, on_output, NULL);
  screen = vterm_obtain_screen(vt);
  vterm_screen_set_callbacks(screen, &callbacks, NULL);
  vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);

  size_t at = 0;
  int piece = 0;
  while(at < length) {
    size_t n = pieces == 0 ? 65536 : (size_t)(piece % pieces) + 1;
    if(n > length - at)
      n = length - at;
    vterm_input_write(vt, stream + at, n);
    vterm_screen_flush_damage(screen);
    at += n;
    mix_screen();
    printf("%d %zu %016llx\n", piece++, at, (unsigned long long)digest);
  }

  dump("after the stream");
  vterm_set_size(vt, rows > 6 ? rows - 5 : rows, cols > 11 ? cols - 10 : cols);
  vterm_screen_flush_damage(screen);
  dump("smaller");
  vterm_set_size(vt, rows + 7, cols + 20);
  vterm_screen_flush_damage(screen);
  dump("larger");
  printf("digest %016llx\n", (unsigned long long)digest);

  vterm_free(vt);
  for(int k = 0; k < kept_count; k++)
    free(kept[k]);
  kept_count = 0;
  return 1;
}

int main(int argc, char **argv)
{
  if(argc < 5 || (argc - 1) % 4 != 0) {
    fprintf(stderr, "usage: %s ROWS COLS PIECES FILE [ROWS COLS PIECES FILE]...\n", argv[0]);
    return 2;
  }
  for(int i = 1; i < argc; i += 4)
    if(!replay(argv[0], atoi(argv[i]), atoi(argv[i + 1]), atoi(argv[i + 2]), argv[i + 3]))
      return 2;
  return 0;
}
