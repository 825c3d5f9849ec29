// Camera matrices shared by the effects that draw in the scene. Matrices are
// Direct3D's row-vector matrices: a GLSL row vector times one (v * M) is v × M.
shared float4x4 g_View : VIEW;
shared float4x4 g_ViewInv : VIEWINVERSE;
shared float4x4 g_Projection : PROJECTION;
