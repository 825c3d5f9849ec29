/*
 * Instantiates the animation templates once for the listed types; the header's extern declarations
 * rely on these definitions, so both lists must agree.
 */
#include "core/Interpolation.h"

namespace Ostrel {

template class Interpolation<float, float>;
template class Interpolation<D3DXCOLOR, float>;
template class Interpolation<D3DXVECTOR2, float>;
template class Interpolation<D3DXVECTOR4, float>;
template class Interpolation<float, double>;
template class MultiInterpolation<float>;
template class MultiInterpolation<D3DXCOLOR>;
template class MultiInterpolation<D3DXVECTOR2>;
template class MultiInterpolation<D3DXVECTOR4>;

} // namespace Ostrel
