// The block-diagram picture of the sweep panel (133 x 46): RF in, mixer fed
// by the LO from below, IF filter, IF out. Kept as the ui layer's picture text
// (base64 PNG); tools/panelshots/sweep_picture_gen.cpp draws it.
#include "sweep_picture.h"

#include "ui/ui.h"

namespace qsrc {
namespace {

// Adjacent string literals are joined by the compiler into one, with nothing inserted between the
// pieces. The text therefore reaches GetUserBitmapFromText as a single unbroken run.
constexpr const char* kPictureText =
    "iVBORw0KGgoAAAANSUhEUgAAAIUAAAAuCAYAAAAGAdoRAAAACXBIWXMAAA7EAAAOxAGVKw4bAAAKsUlEQVR4nO2bfVCU1R7H"
    "P7vLCizKq7oLxquEKAkuiy9pepFS7uQd3/AFM2tUXlS0sRxtYkZqLG0aGUsmNAGtLO8YiQpF42SXuBhXVJAXHQ0kwORVC9Y3"
    "QGDh/rHXFdxFDJ+V1buff4DnPM853/Psl3N+53fOirq68rswY6Yb4oEWYMb0MJvCjB5mU5jRw2wKM3qYTWFGD7MpzOhhMdAC"
    "+qK5uZ2cnN85e7ae+vpbACgUg1GpFEyb5o61tfBdyMurITm5UPB6uxMZqWTSpBFGbaO/mKwpmpvb2bOnkJSUQpqb2/HwsEcu"
    "lwFw7tw1kpMLkcmkREQoiY5WIpNJBWs7ObmQrKwqQkI8BKuzO1lZVQBmU/wV8vNr2bgxi8bGFtasUREWNhqFwqbHPfX1t0lL"
    "u0hSUiEZGWXEx7+ISuUsmIaQEA/27v2HYPV1Z+XK741Sr1CYXEyRn1/LokWH0Wg6yc5eRkxMkJ4hABQKG2JigsjOXkZHRycL"
    "Fx7m7Nm6x6KxvV1DV9fTmwg2qZGiubmdjRuzeOYZW6qrb3LgwHnWrg164DP795dQU3MTV1dbNmz4F5mZiwWdSgDU6jscOfIr"
    "qakXqahooq1Ng52dFWPHDiMgQP6/nwrkchkikUjv+T//bOb69Ta8vOwF1WUsTMoUe/YU0tjYQnb2Mg4cOM+OHacAejXGzp2n"
    "2bnzDJs2Pc/ixWMIDv6KpKRC1q+fIKiutWuPcfp0LaGhXixZ4oe1tQUNDbcpLm4gNfUCiYnNAAwbJsPfX05AwHAUisG0tHRw"
    "+nQtP/5YwYQJLnz99RxBdRkLkzFFS0sHKSmFrFmjwsHBSmeE3ozR3RCrVgUCEBWlZNeuAqKjAwVdlWzZ8jfs7Abh5CTTK+vq"
    "6qKhoZmSkgbOnbtKcfFV9u0rQq2+g6WlBC8vB2JjJzNv3ijB9BibATFFePhh1q+f2CP6zsm5THNzO2Fho3XXejOGIUMAzJ/v"
    "S3x8HidO/M7MmV6C6X3QsC8SiVAobFAovHRtdnV10dHRiVQqEUyDEBh674YYEFOcOlXLkiVHmDjRRSeyoKAeDw97vaDyfmNo"
    "NJ0GDQHg7DwYDw978vPrBDUFaIPLrKwqKirU3LrVxrBhMsaOlTNmzFC9UUkkEpmcIcDwezeErjeffppPUVHDYxMI90Ta21sh"
    "EomwsTEcIN5vDEOGuItG00lGRhkVFep+6yopuYqtraXu7927C0hJKaKxsQUHByusraX88UczbW0aJBIRzz7rREDAcPz95fj7"
    "D8fX1wkLC+3C7tKlRg4evNBjSqyqus6NG3eIiMjst8ZHoft7nznTi48+CulRbjIxRV9oNJ263zs6Oh9wpzHa7mLePB/Cw/3w"
    "9nbUaSgt/ZOSkgaKi69SUnKVQ4cuotF0MWiQhKFDZbS0tNPU1IqjozUREeMeq+ZHQWeKvpZ+QuLp+SlAj2Fs27Zcjh+vNHh/"
    "9xiio6PzgasSiUTM7NkjiY2d0m999yeXDLVjYSHGz28Yfn7DWLJEe621tYMLF65x7tw1rl69zZAhlnh52TN9unuP6cTDww6A"
    "lJRZ/dbYHwy9d0MMyEhhSJRKpSA5uZD6+ts94oregkpDxqiru0VVlZqgIOEym4Zob9dgYSHWy0lYWVkQGOhMYKBx2+8vfZnh"
    "LgNiioMH5+tdmzbNHZlMSlraRWJiHrzK6G1Vcvjwr8hkUqZOdRNU79OSvDL03g1hMjGFtbUFERFKkpIKeeWV59i/v6TXVQbo"
    "G2Pp0udISiokMlIp+M7p/23yqqyskdDQfwIgkYhwdbUjNnYKM2Z4sn//Od599989HszOXoa7u52gYqKjlWRklDF7dio1NTcf"
    "uMqAnsZITb2Ao6M1UVFKQTXBwCWv7n4ma9cGsWHDJAIDU2hqatWVz507io8/nvFIfTOE3r/UggWjmTPHh3XrjrFtWy4zZnjq"
    "yt55ZzJ+fsMBkMv1N6keFZlMyvbtISxadARXV1sWLx7T5zNLlz5HauoFqqtvkJa2QPB9DzCt5JWPjyNxcdMA7chkDPR2SRUK"
    "G1QqZ6RSCXZ2lj3KfHycCApyZvx4Z6ysjDPzBAW5cOjQfMRiEcHBX5GYmE9d3S29++rqbpGYmE9w8FdYWIhJS1uAUqkwiqa/"
    "ijGTV0OGDCIoyJmgIGdGjnQwSht6n2xiYgGJiQXY2loSH/9ij7Lly78DYNAgCaWlq40iCCAw0JnMzMUkJRWya1cB8fF5eHjY"
    "63IVEomYqio1MpmUyEglUVHCHrIB7UEYY517eJQDPAUF9fj67ga0SbzVq1UCKtOiZ4rwcD+USjlvv53FF1+U8MEHwbqy996b"
    "hr//cMRi/QhbaGQyKevXTyA6OpCcnMsUFNRz6NBFQDvFBQU5M3Wqm1GO40VGCh+XdCckxKPfbfj6DmXbtmAAXFyGCKjqHnpv"
    "1MnJioULR3P8eAXffHOBdevG68q8vR0f+xBtbW1BaOhIQkNH8u23WlM8SmLqYZg0aYTJHpUbPFhq9M+g15NXr7/uT0dHJ19+"
    "WWJUAQ9LXl4NanUranUreXk1Ay3nqUb0pHzBODz8MKdO1QLazNzDJmLM/HVM7oymIfLyanSGAO0un3m0MB5PhCk+/DD3oa6Z"
    "EQaTNkVbm4bt209y/vw1pFIJcrkNcrkNUqmE8+evsX37SdraNAMt86nDZGOKtjYNixYdprJSTWzsFCwtJYwbJ8fDw572dg0Z"
    "GZfYsuUEnp72pKbOZ9Cgnsmi+1PEd2lqamXr1l/Iyfmd9nYNKpULcXFTcXOzfdxdNFlMdqTYufM0lZVqMjIWkZ5exptvHmf+"
    "/EM0NbUilUoIC/Plhx/CqaxUk5Bw5qHrjYk5xvffX+Kttyaydet0Cgvree21dO7cMY84dzFJU5SXN/LZZ2eJi5vKzz9XUVzc"
    "wIEDc9Fouvjpp3sHcUaMGMLmzS+we3cB5eWNfdZbVaXm5Mlq5s4dRXi4Hy+/7E1UlJLLl6+Tm3vFmF16ojBJU2RmliORiJk+"
    "3Z2EhDOsWBHA5MnPMGLEEEpKep4jnTPHB7FYRGZmeZ/11tZq91BcXe9NFW5u2p3empqbAvbgycZkzlN057ffmhg1ypG9e4u4"
    "c0fDihXa84329lY0Nt7bOv7kk9OIxeDr60RFRVOf9bq4DAbgypUbumtXrlwHtKOOGS0maYq7WFlZEBmpxMHBCgB7e0vUaq0p"
    "GhtbSEo6y/LlAQ+so7r6Jrm51QC4u9sycaIL6ellKJUKbG0tSUoqws3NlilTXI3bmScIkzTFyJEOHDtWwZEjC3VH5QGcnKy5"
    "fFn7n71vXzFWVhasXDmOpKRCXnrJ02BdR4+WcvRoKQAbNkwiMfHvbN2aS3z8Sdrbu1CpFMTFTcXS0vS+pzFQmKQpZs3yJiHh"
    "DOnpZYSF+equjx0r57vvysnNvcLnnxezadPzZGVV0dnZxaxZ3j3q8PFxpLJyrcH6d+wQ/rTS04RJBpre3o6sWhXIli0negSA"
    "M2Z4IhbDq6+mExAgJzjYnfff/4XVq1W672OYeXSeiOTV5s0vMGeOD1KphKoqNUVFDbS2dvDhh//pNXllpv+YrClAa4yEhDPs"
    "3l2ARCJm1CjtaFBa2ohG08nq1SreeGO82RACY9KmuEt5eSOZmeW6ZaeXlwOzZnmbpwwj8USYwszj5b+KfUbtaCZndwAAAABJ"
    "RU5ErkJggg==";

}  // namespace

// Makes a bitmap from kPictureText, attaches it to the picture control, then discards the bitmap
// handle made here. It returns 0 on success or when no image was made. Otherwise it returns the
// first negative status of the ui calls, in the order they ran.
int putSweepPicture(int panel, int picture) {
  // Starts at 0 so that a call which leaves it unset counts as no image in the check below.
  int bitmap = 0;
  // A negative status returns here, before the bitmap handle is used or discarded.
  int st = GetUserBitmapFromText(kPictureText, 0, &bitmap);
  if (st < 0) return st;
  // A non-positive handle counts as no image; the function reports success and leaves the control
  // untouched.
  if (bitmap <= 0) return 0;  // no image made: the picture stays empty
  st = SetCtrlBitmap(panel, picture, 0, bitmap);
  // Runs before st is checked, so the bitmap handle is released on the failure path as well as on
  // success.
  const int dst = DiscardBitmap(bitmap);
  if (st < 0) return st;
  // A SetCtrlBitmap error takes priority over a discard error. With st -3 the result is -3
  // whatever dst is; with st 0 and dst -5 it is -5; with both 0 it is 0.
  return dst < 0 ? dst : 0;
}

}  // namespace qsrc
