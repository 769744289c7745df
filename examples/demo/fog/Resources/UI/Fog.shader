#queue 3000
#default _Color 1 1 1 1
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _Mask;
#pass
#blend SrcAlpha OneMinusSrcAlpha
#ztest off
#zwrite off
#cull off
#vertex
in vec3 a_position;
in vec2 a_uv;
in vec4 a_color;
uniform mat4 u_ObjectToWorld;
uniform mat4 u_MatrixVP;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color * _Color;
  gl_Position = u_MatrixVP * u_ObjectToWorld * vec4(a_position, 1.0);
}
#fragment
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
// The overlay's own colour and texture, shown where the mask says fog (alpha 1) and cleared where it is open.
void main() {
  vec4 fog = texture(_MainTex, v_uv) * v_color;
  fragColor = vec4(fog.rgb, fog.a * texture(_Mask, v_uv).a);
}
